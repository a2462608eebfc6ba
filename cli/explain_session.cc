/*
 * Runs a session that renders a token dump in place of the usual output. Each overload picks the
 * writer that suits its sink, and the shared template stacks writer, dump and session on it.
 */
#include "cli/explain_session.h"

#include "render/dump_json.h"
#include "render/dump_text.h"
#include "render/token_dump.h"

namespace wirepeek {

namespace {

template <typename Writer, typename Sink>
SessionEnd Run(const Options& options, Sink& sink) {
  // Writer and dump are locals here, so they last until the session's Run has returned.
  Writer writer(sink);
  TokenDump<Writer> dump(writer);
  return Session<TokenDump<Writer>, Sink>(options, dump, sink).Run();
}

}  // namespace

SessionEnd RunExplain(const Options& options, PlainSink& sink) {
  return Run<DumpText<PlainSink>>(options, sink);
}

SessionEnd RunExplain(const Options& options, TerminalSink& sink) {
  return Run<DumpText<TerminalSink>>(options, sink);
}

SessionEnd RunExplain(const Options& options, MonochromeTerminalSink& sink) {
  return Run<DumpText<MonochromeTerminalSink>>(options, sink);
}

SessionEnd RunExplain(const Options& options, JsonSink& sink) {
  return Run<DumpJson<JsonSink>>(options, sink);
}

}  // namespace wirepeek
