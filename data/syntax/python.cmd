; Python: comments, strings in both quotes, triple-quoted strings over
; lines, decorators, keywords, built-in names and numbers.
define-syntax python
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9a-zA-Z_."
define-syntax-set at "@"
define-syntax-set dotted "a-zA-Z0-9_."
define-syntax-keywords keywords "and as assert async await break class continue def del elif else except finally for from"
define-syntax-keywords keywords "global if import in is lambda nonlocal not or pass raise return try while with yield match case"
define-syntax-keywords constants "True False None NotImplemented Ellipsis __name__ __file__ self cls"
define-syntax-keywords builtins "int float str bytes bool list dict set tuple frozenset object type len range print open"
define-syntax-keywords builtins "isinstance super enumerate zip map filter sorted min max sum any all repr iter next"
define-syntax-state code text
define-syntax-rule char "#" comment comment
define-syntax-rule string "~"~"~"" string long2
define-syntax-rule string "'''" string long1
define-syntax-rule char "~"" string str2
define-syntax-rule char "'" string str1
define-syntax-rule run at dotted special -
define-syntax-rule word keywords keyword -
define-syntax-rule word constants constant -
define-syntax-rule word builtins type -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -
define-syntax-state comment comment code
define-syntax-state str2 string code
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string code
define-syntax-state str1 string code
define-syntax-rule escape "\" special -
define-syntax-rule char "'" string code
define-syntax-state long2 string
define-syntax-rule escape "\" special -
define-syntax-rule string "~"~"~"" string code
define-syntax-state long1 string
define-syntax-rule escape "\" special -
define-syntax-rule string "'''" string code
end-syntax
