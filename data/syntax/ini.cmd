; INI and similar settings files: comments, sections, keys and values.
define-syntax ini
define-syntax-set keystart "a-zA-Z0-9_.*$@-"
define-syntax-set key "a-zA-Z0-9_. *$@/-"
define-syntax-set equals "=:"
define-syntax-state line text
define-syntax-rule char ";#" comment comment start
define-syntax-rule char "[" heading section start
define-syntax-rule run keystart key keyword afterkey start
define-syntax-state comment comment line
define-syntax-state section heading line
define-syntax-state afterkey text line
define-syntax-rule char "=" special value
define-syntax-rule char ":" special value
define-syntax-state value string line
end-syntax
