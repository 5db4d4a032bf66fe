; HTML and XML: comments, tags with their attributes and quoted values,
; character references, and doctype and processing lines.
define-syntax html
define-syntax-set tagstart "<"
define-syntax-set tagname "a-zA-Z0-9:_/-"
define-syntax-set attr "a-zA-Z0-9:_.-"
define-syntax-set amp "&"
define-syntax-set entity "a-zA-Z0-9#;"
define-syntax-state text text
define-syntax-rule string "<!--" comment comment
define-syntax-rule string "<!" preproc declaration
define-syntax-rule string "<?" preproc declaration
define-syntax-rule run tagstart tagname keyword tag
define-syntax-rule run amp entity constant -
define-syntax-state comment comment
define-syntax-rule string "-->" comment text
define-syntax-state declaration preproc
define-syntax-rule char ">" preproc text
define-syntax-state tag text
define-syntax-rule char ">" keyword text
define-syntax-rule string "/>" keyword text
define-syntax-rule char "~"" string double
define-syntax-rule char "'" string single
define-syntax-rule run attr attr type -
define-syntax-state double string
define-syntax-rule char "~"" string tag
define-syntax-state single string
define-syntax-rule char "'" string tag
end-syntax
