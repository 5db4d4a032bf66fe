; Unified diffs: file heads, hunk heads, added and removed lines.
define-syntax diff
define-syntax-state text text
define-syntax-rule string "+++" heading head first
define-syntax-rule string "---" heading head first
define-syntax-rule string "diff " heading head first
define-syntax-rule string "index " heading head first
define-syntax-rule string "@@" special hunk first
define-syntax-rule char "+" added added first
define-syntax-rule char "-" removed removed first
define-syntax-rule char "<" removed removed first
define-syntax-rule char ">" added added first
define-syntax-state head heading text
define-syntax-state hunk special text
define-syntax-state added added text
define-syntax-state removed removed text
end-syntax
