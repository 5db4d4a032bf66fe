; The editor's own macro language (kavro.rc, .cmd files): comments,
; strings with their ~ escapes, directives, variables, functions and the
; command that begins a line.
define-syntax cmd
define-syntax-set namestart "a-zA-Z"
define-syntax-set name "a-zA-Z0-9_-"
define-syntax-set bang "!"
define-syntax-set dollar "$"
define-syntax-set percent "%"
define-syntax-set amp "&"
define-syntax-set digit "0-9"
define-syntax-keywords constants "TRUE FALSE ERROR"
define-syntax-state line text
define-syntax-rule char ";" comment comment
define-syntax-rule char "~"" string str
define-syntax-rule run bang name preproc -
define-syntax-rule run dollar name special -
define-syntax-rule run percent name constant -
define-syntax-rule run amp name function -
define-syntax-rule word constants constant -
define-syntax-rule run namestart name keyword - start
define-syntax-rule run digit digit number -
define-syntax-state comment comment line
define-syntax-state str string line
define-syntax-rule escape "~~" special -
define-syntax-rule char "~"" string line
end-syntax
