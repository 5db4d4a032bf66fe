; Rust: comments, strings (over lines) and raw strings, characters and
; lifetimes, attributes, keywords, types, constants and numbers.
define-syntax rust
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9a-zA-Z_."
define-syntax-set quote "'"
define-syntax-keywords keywords "as async await break const continue crate dyn else enum extern fn for if impl in let loop"
define-syntax-keywords keywords "match mod move mut pub ref return self Self static struct super trait type unsafe use where while"
define-syntax-keywords types "bool char str u8 u16 u32 u64 u128 usize i8 i16 i32 i64 i128 isize f32 f64 String Vec Option"
define-syntax-keywords types "Result Box Rc Arc HashMap"
define-syntax-keywords constants "true false None Some Ok Err"
define-syntax-state code text
define-syntax-rule string "//" comment comment
define-syntax-rule string "/*" comment block
define-syntax-rule string "r#~"" string rawhash
define-syntax-rule string "r~"" string raw
define-syntax-rule char "~"" string str
define-syntax-rule string "#[" preproc attribute
define-syntax-rule string "#![" preproc attribute
define-syntax-rule escape "'\" string char
define-syntax-rule run quote ident type afterquote
define-syntax-rule word keywords keyword -
define-syntax-rule word types type -
define-syntax-rule word constants constant -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -
define-syntax-state comment comment code
define-syntax-state block comment
define-syntax-rule string "*/" comment code
define-syntax-state str string
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string code
define-syntax-state raw string
define-syntax-rule char "~"" string code
define-syntax-state rawhash string
define-syntax-rule string "~"#" string code
define-syntax-state attribute preproc code
define-syntax-rule char "]" preproc code
define-syntax-state char string code
define-syntax-rule char "'" string code
define-syntax-state afterquote text code
define-syntax-rule char "'" string code
define-syntax-rule any text code
end-syntax
