; Markdown: headings, fenced code blocks over lines, code spans, quotes
; and list marks.
define-syntax markdown
define-syntax-set marks "-*+"
define-syntax-set blank " "
define-syntax-state text text
define-syntax-rule string "```" string fence start
define-syntax-rule string "~~~~~~" string tildefence start
define-syntax-rule char "#" heading heading first
define-syntax-rule char ">" comment quote start
define-syntax-rule run marks blank special - start
define-syntax-rule string "<!--" comment htmlcomment
define-syntax-rule char "`" string span
define-syntax-state heading heading text
define-syntax-state quote comment text
define-syntax-state span string text
define-syntax-rule char "`" string text
define-syntax-state fence string
define-syntax-rule string "```" string text start
define-syntax-state tildefence string
define-syntax-rule string "~~~~~~" string text start
define-syntax-state htmlcomment comment
define-syntax-rule string "-->" comment text
end-syntax
