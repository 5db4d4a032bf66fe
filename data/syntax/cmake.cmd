; CMake: comments (bracket comments over lines), strings, variable
; references, commands and the common keywords.
define-syntax cmake
define-syntax-set start "a-zA-Z_"
define-syntax-set ident "a-zA-Z0-9_"
define-syntax-set digit "0-9"
define-syntax-set numeric "0-9."
define-syntax-keywords commands "if else elseif endif foreach endforeach while endwhile function endfunction macro endmacro"
define-syntax-keywords commands "return break continue set unset option project include message list string file math"
define-syntax-keywords commands "add_executable add_library add_subdirectory add_test add_custom_command add_custom_target"
define-syntax-keywords commands "target_link_libraries target_include_directories target_compile_options install"
define-syntax-keywords commands "target_compile_definitions target_sources find_package find_program find_library"
define-syntax-keywords commands "cmake_minimum_required configure_file enable_testing get_filename_component"
define-syntax-keywords commands "set_target_properties set_property get_property execute_process cmake_parse_arguments"
define-syntax-keywords constants "ON OFF TRUE FALSE YES NO AND OR NOT DEFINED EQUAL STREQUAL MATCHES EXISTS"
define-syntax-keywords constants "PUBLIC PRIVATE INTERFACE REQUIRED STATIC SHARED DESTINATION FILES TARGETS COMMAND"
define-syntax-state code text
define-syntax-rule string "#[[" comment bracket
define-syntax-rule char "#" comment comment
define-syntax-rule char "~"" string str
define-syntax-rule string "${" special var
define-syntax-rule string "$ENV{" special var
define-syntax-rule word commands keyword -
define-syntax-rule word constants constant -
define-syntax-rule run start ident text -
define-syntax-rule run digit numeric number -
define-syntax-state comment comment code
define-syntax-state bracket comment
define-syntax-rule string "]]" comment code
define-syntax-state str string
define-syntax-rule escape "\" special -
define-syntax-rule string "${" special strvar
define-syntax-rule char "~"" string code
define-syntax-state var special
define-syntax-rule char "}" special code
define-syntax-state strvar special
define-syntax-rule char "}" special str
end-syntax
