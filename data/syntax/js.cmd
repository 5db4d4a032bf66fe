; JavaScript and TypeScript: comments, strings, template strings over
; lines with their ${...} parts, keywords, types, constants and numbers.
define-syntax js
define-syntax-set start "a-zA-Z_$"
define-syntax-set ident "a-zA-Z0-9_$"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9a-zA-Z_."
define-syntax-keywords keywords "async await break case catch class const continue debugger default delete do else export"
define-syntax-keywords keywords "extends finally for from function if import in instanceof let new of return static super"
define-syntax-keywords keywords "switch this throw try typeof var void while with yield as implements interface private"
define-syntax-keywords keywords "protected public readonly declare namespace abstract enum type keyof satisfies"
define-syntax-keywords types "any boolean number string symbol bigint never unknown object Array Promise Map Set"
define-syntax-keywords constants "true false null undefined NaN Infinity"
define-syntax-state code text
define-syntax-rule string "//" comment comment
define-syntax-rule string "/*" comment block
define-syntax-rule char "~"" string str2
define-syntax-rule char "'" string str1
define-syntax-rule char "`" string template
define-syntax-rule word keywords keyword -
define-syntax-rule word types type -
define-syntax-rule word constants constant -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -
define-syntax-state comment comment code
define-syntax-state block comment
define-syntax-rule string "*/" comment code
define-syntax-state str2 string code
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string code
define-syntax-state str1 string code
define-syntax-rule escape "\" special -
define-syntax-rule char "'" string code
define-syntax-state template string
define-syntax-rule escape "\" special -
define-syntax-rule string "${" special part
define-syntax-rule char "`" string code
define-syntax-state part text
define-syntax-rule char "}" special template
define-syntax-rule char "~"" string partstr
define-syntax-state partstr string part
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string part
end-syntax
