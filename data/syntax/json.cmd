; JSON: strings with their escapes, numbers and the three constants.
define-syntax json
define-syntax-set start "-0-9"
define-syntax-set numeric "0-9.eE+-"
define-syntax-set ident "a-zA-Z"
define-syntax-keywords constants "true false null"
define-syntax-state value text
define-syntax-rule char "~"" string str
define-syntax-rule word constants constant -
define-syntax-rule run ident ident error -
define-syntax-rule run start numeric number -
define-syntax-state str string value
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string value
end-syntax
