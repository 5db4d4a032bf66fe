; Go: comments, strings, raw strings in backquotes (over lines), runes,
; keywords, types, constants and numbers.
define-syntax go
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9a-zA-Z_."
define-syntax-keywords keywords "break case chan const continue default defer else fallthrough for func go goto if"
define-syntax-keywords keywords "import interface map package range return select struct switch type var"
define-syntax-keywords types "bool byte complex64 complex128 error float32 float64 int int8 int16 int32 int64 rune string"
define-syntax-keywords types "uint uint8 uint16 uint32 uint64 uintptr any comparable"
define-syntax-keywords constants "true false nil iota"
define-syntax-keywords builtins "append cap clear close copy delete len make max min new panic print println recover"
define-syntax-state code text
define-syntax-rule string "//" comment comment
define-syntax-rule string "/*" comment block
define-syntax-rule char "~"" string str
define-syntax-rule char "`" string raw
define-syntax-rule char "'" string rune
define-syntax-rule word keywords keyword -
define-syntax-rule word types type -
define-syntax-rule word constants constant -
define-syntax-rule word builtins function -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -
define-syntax-state comment comment code
define-syntax-state block comment
define-syntax-rule string "*/" comment code
define-syntax-state str string code
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string code
define-syntax-state raw string
define-syntax-rule char "`" string code
define-syntax-state rune string code
define-syntax-rule escape "\" special -
define-syntax-rule char "'" string code
end-syntax
