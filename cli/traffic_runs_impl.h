/*
 * Makes a renderer on the stack, runs a Session over it and the sink, and returns what Run gives.
 * RunTraffic wraps the renderer in the selecting one, through RunSelected, only when the options
 * narrow the traffic.
 */
#pragma once

#include "cli/options.h"
#include "cli/session.h"
#include "cli/traffic_runs.h"
#include "render/selecting_renderer.h"

namespace wirepeek {

template <typename Renderer, typename Sink, typename... Args>
SessionEnd RunSelected(const Options& options, Sink& sink, const Args&... args) {
  SelectingRenderer<Renderer> renderer(options.selection, sink, args...);
  return Session<SelectingRenderer<Renderer>, Sink>(options, renderer, sink).Run();
}

template <typename Renderer, typename Sink, typename... Args>
SessionEnd RunTraffic(const Options& options, Sink& sink, const Args&... args) {
  // Decided before a renderer exists, so that only one is ever made on the sink.
  if (options.selection.Narrows()) return RunSelected<Renderer>(options, sink, args...);
  Renderer renderer(sink, args...);
  return Session<Renderer, Sink>(options, renderer, sink).Run();
}

}  // namespace wirepeek
