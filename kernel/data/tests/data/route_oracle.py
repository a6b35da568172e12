#!/usr/bin/python3
"""Checks routes found by the route search against networkx's Dijkstra.

Input (JSON on stdin): {"graphs": {name: [[from, to, cost], ...]},
"queries": [{"graph": name, "start": id, "goal": id, "route": [id, ...] or null}]}.
Each route must be a walk along edges of its graph from start to goal whose
cost (the cheapest edge between consecutive nodes) equals the shortest path
length; a null route must mean that the goal is unreachable. Prints one line
per query that fails and exits 1 when any does.
"""
import json
import math
import sys

import networkx as nx


def main():
    data = json.load(sys.stdin)
    graphs = {}
    for name, edges in data["graphs"].items():
        g = nx.DiGraph()
        for u, v, w in edges:
            if g.has_edge(u, v):
                w = min(w, g[u][v]["weight"])
            g.add_edge(u, v, weight=w)
        graphs[name] = g
    failures = 0
    for n, q in enumerate(data["queries"]):
        g = graphs[q["graph"]]
        s, t, route = q["start"], q["goal"], q["route"]
        try:
            best = nx.dijkstra_path_length(g, s, t) if s != t else 0.0
        except (nx.NetworkXNoPath, nx.NodeNotFound):
            best = None
        problem = None
        if best is None:
            if route is not None:
                problem = "route found where none exists"
        elif route is None:
            problem = "no route, expected cost %r" % best
        elif route[0] != s or route[-1] != t:
            problem = "route does not run from start to goal"
        else:
            cost = 0.0
            for u, v in zip(route, route[1:]):
                if not g.has_edge(u, v):
                    problem = "no edge %s -> %s" % (u, v)
                    break
                cost += g[u][v]["weight"]
            if problem is None and not math.isclose(cost, best, rel_tol=1e-9, abs_tol=1e-9):
                problem = "cost %r, shortest %r" % (cost, best)
        if problem:
            failures += 1
            print("query %d (%s -> %s in %s): %s" % (n, s, t, q["graph"], problem))
    print("%d queries, %d failures" % (len(data["queries"]), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
