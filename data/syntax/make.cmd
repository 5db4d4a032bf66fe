; Makefiles: comments, variable references, directives and the
; automatic variables.
define-syntax make
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-keywords directives "include -include sinclude ifeq ifneq ifdef ifndef else endif define endef"
define-syntax-keywords directives "export unexport override private vpath"
define-syntax-keywords functions "subst patsubst strip findstring filter filter-out sort word words wordlist"
define-syntax-keywords functions "firstword lastword dir notdir suffix basename addsuffix addprefix join wildcard"
define-syntax-keywords functions "realpath abspath if or and foreach file call value eval origin flavor shell error warning info"
define-syntax-state code text
define-syntax-rule char "#" comment comment
define-syntax-rule escape "\" special -
define-syntax-rule string "$(" special ref
define-syntax-rule string "${" special bref
define-syntax-rule escape "$" special -
define-syntax-rule word directives preproc -
define-syntax-rule run start ident text -
define-syntax-state comment comment code
define-syntax-rule string "\" comment commentmore end
define-syntax-state commentmore comment comment
define-syntax-state ref special
define-syntax-rule word functions function -
define-syntax-rule string "$(" special ref
define-syntax-rule char ")" special code
define-syntax-state bref special
define-syntax-rule char "}" special code
end-syntax
