; C and C++: comments, strings and characters with their escapes, raw
; strings, the preprocessor (lines continued with a backslash), #if 0
; blocks (one #if nested in them), keywords, types, constants and numbers.
define-syntax c
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-set start "a-zA-Z_"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9a-zA-Z_.'"
define-syntax-set delim "^ ()\~t~""
define-syntax-keywords keywords "if else while for do switch case default break continue return goto sizeof typedef"
define-syntax-keywords keywords "struct union enum static extern inline const volatile register restrict auto"
define-syntax-keywords keywords "class namespace template typename public private protected virtual override final"
define-syntax-keywords keywords "friend operator new delete this using try catch throw noexcept constexpr consteval"
define-syntax-keywords keywords "constinit explicit mutable static_assert decltype alignas alignof concept requires"
define-syntax-keywords keywords "co_await co_return co_yield export import module static_cast dynamic_cast"
define-syntax-keywords keywords "reinterpret_cast const_cast thread_local"
define-syntax-keywords types "void char short int long float double signed unsigned bool _Bool wchar_t char8_t char16_t"
define-syntax-keywords types "char32_t size_t ssize_t ptrdiff_t int8_t int16_t int32_t int64_t uint8_t uint16_t"
define-syntax-keywords types "uint32_t uint64_t intptr_t uintptr_t FILE std string string_view vector"
define-syntax-keywords constants "true false nullptr NULL EOF"

define-syntax-state code text
define-syntax-rule string "/*" comment block
define-syntax-rule string "//" comment line
define-syntax-rule string "#if 0" comment dead start
define-syntax-rule char "#" preproc directive start
define-syntax-rule string "R~"" string rawdelim
define-syntax-rule char "~"" string str
define-syntax-rule char "'" string chr
define-syntax-rule word keywords keyword -
define-syntax-rule word types type -
define-syntax-rule word constants constant -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -

define-syntax-state block comment
define-syntax-rule string "*/" comment code

define-syntax-state line comment code
define-syntax-rule string "\" comment linemore end
define-syntax-state linemore comment line

define-syntax-state str string code
define-syntax-rule string "\" string strmore end
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string code
define-syntax-state strmore string str

define-syntax-state chr string code
define-syntax-rule escape "\" special -
define-syntax-rule char "'" string code

define-syntax-state directive preproc code
define-syntax-rule string "\" preproc dirmore end
define-syntax-rule string "/*" comment block
define-syntax-rule string "//" comment line
define-syntax-rule char "~"" string dirstr
define-syntax-state dirmore preproc directive
define-syntax-state dirstr string code
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string directive

define-syntax-state dead comment
define-syntax-rule string "#if" comment deadinner start
define-syntax-rule string "#endif" preproc code start
define-syntax-rule string "#else" preproc directive start
define-syntax-rule string "#elif" preproc directive start
define-syntax-state deadinner comment
define-syntax-rule string "#endif" comment dead start

define-syntax-state rawdelim string code
define-syntax-rule char "(" string raw0
define-syntax-rule remember delim string rawopen
define-syntax-state rawopen string
define-syntax-rule char "(" string raw
define-syntax-state raw string
define-syntax-rule recall ")" "~"" string code
define-syntax-state raw0 string
define-syntax-rule string ")~"" string code
end-syntax
