; YAML: comments, document marks, list marks, quoted strings, anchors
; and aliases, constants and numbers.
define-syntax yaml
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_-"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9.eE+-"
define-syntax-set anchor "&*"
define-syntax-set dash "-"
define-syntax-set blank " "
define-syntax-keywords constants "true false null yes no on off True False Null TRUE FALSE NULL"
define-syntax-state text text
define-syntax-rule char "#" comment comment start
define-syntax-rule string " #" comment comment
define-syntax-rule string "---" special - first
define-syntax-rule string "..." special - first
define-syntax-rule run dash blank special - start
define-syntax-rule char "~"" string double
define-syntax-rule char "'" string single
define-syntax-rule run anchor ident special -
define-syntax-rule word constants constant -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -
define-syntax-state comment comment text
define-syntax-state double string text
define-syntax-rule escape "\" special -
define-syntax-rule char "~"" string text
define-syntax-state single string text
define-syntax-rule char "'" string text
end-syntax
