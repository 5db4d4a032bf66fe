; Shell (sh, bash): comments, quoting (strings go on over lines),
; variables, here-documents whose end word must come back alone on a
; line, keywords and numbers.
define-syntax sh
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-set dollar "$"
define-syntax-set varname "a-zA-Z0-9_#?@*!$-"
define-syntax-set word "a-zA-Z0-9_.-"
define-syntax-set hdquote "-'~"\ "
define-syntax-set hdword "a-zA-Z0-9_"
define-syntax-keywords keywords "if then else elif fi for while until do done case esac in function select time"
define-syntax-keywords builtins "return local export readonly unset shift break continue exit source eval exec trap"
define-syntax-keywords builtins "declare typeset set cd echo printf read test true false alias wait kill"
define-syntax-state code text
define-syntax-rule char "#" comment comment start
define-syntax-rule string " #" comment comment
define-syntax-rule string "~t#" comment comment
define-syntax-rule escape "\" special -
define-syntax-rule char "'" string single
define-syntax-rule char "~"" string double
define-syntax-rule string "<<<" special -
define-syntax-rule string "<<" special heredoc
define-syntax-rule string "${" special brace
define-syntax-rule string "$(" special -
define-syntax-rule run dollar varname special -
define-syntax-rule word keywords keyword -
define-syntax-rule word builtins function -
define-syntax-rule run start ident text -
define-syntax-state comment comment code
define-syntax-state single string
define-syntax-rule char "'" string code
define-syntax-state double string
define-syntax-rule escape "\" special -
define-syntax-rule string "${" special dbrace
define-syntax-rule run dollar varname special -
define-syntax-rule char "~"" string code
define-syntax-state brace special
define-syntax-rule char "}" special code
define-syntax-state dbrace special
define-syntax-rule char "}" special double
define-syntax-state heredoc special code
define-syntax-rule run hdquote hdquote special -
define-syntax-rule remember hdword special heredocline
define-syntax-state heredocline text heredocbody
define-syntax-rule char "#" comment heredoccomment
define-syntax-state heredoccomment comment heredocbody
define-syntax-state heredocbody string
define-syntax-rule recall "" "" special code start+end
end-syntax
