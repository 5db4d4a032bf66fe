/*
 * Gives the language-server commands one common signature: f and n reach the tags lookup in
 * lsp_definition, f alone makes lsp_format work on the region, and the other commands ignore both.
 */
#pragma once
// The language-server commands.
#include "text/status.h"

namespace kavro {

struct Editor;

Status lsp_define_server_command(Editor& ed, bool f, int n);
Status lsp_definition(Editor& ed, bool f, int n);
Status lsp_references(Editor& ed, bool f, int n);
Status lsp_hover(Editor& ed, bool f, int n);
Status lsp_complete(Editor& ed, bool f, int n);
Status lsp_next_diagnostic(Editor& ed, bool f, int n);
Status lsp_previous_diagnostic(Editor& ed, bool f, int n);
Status lsp_diagnostics(Editor& ed, bool f, int n);
Status lsp_rename(Editor& ed, bool f, int n);
Status lsp_format(Editor& ed, bool f, int n);
Status lsp_status(Editor& ed, bool f, int n);
Status lsp_request_command(Editor& ed, bool f, int n);

} // namespace kavro
