// The JavaScript side of the library: what turns script values into JSON for
// the native functions and back, Print's writing of values, Get's visitor
// walk, and the sandbox every free name of the script goes through. It is
// evaluated in each fresh context and keeps nothing in the global object.
#include "editor/script/engine.h"

namespace vexa::script {

// The text evaluates to a function of (nativeCall, names); calling it builds a frozen library
// object and returns run(source). The library holds one wrapper per name plus document, Print and
// Get. run answers JSON {ok: true} or {ok: false, error: {name, message}}. Print turns each value
// into text, joins them with spaces and makes one native call. Get with a function argument walks
// the returned entries depth first and collects every result the visitor returns that is not
// undefined. A visitor's skipChildren() stops the descent below that one entry only.
const char* preludeSource() {
  // encode tracks only the objects on the current path, so a value reached twice without a cycle
  // is encoded twice, while a real cycle or nesting of 200 levels throws a TypeError naming the
  // function. Each native answer must parse as JSON holding e (thrown as an Error) or v
  // (returned). The proxy's has reports every string key as present, so inside `with` every free
  // name, undeclared assignments included, goes through get and set. Assignments to library names
  // are dropped. The Function constructor does not inherit the enclosing "use strict", which is
  // what lets the `with` body compile.
  return R"JS((function (nativeCall, names) {
  "use strict";
  const TAG = "\u0000vexa";
  const MAX_DEPTH = 200;

  function tagged(kind, extra) {
    const o = {};
    o[TAG] = kind;
    if (extra !== undefined) o.text = extra;
    return o;
  }
  function own(target, key, value) {
    Object.defineProperty(target, key, {value, enumerable: true, writable: true, configurable: true});
  }

  // Script values as JSON the native side reads back exactly: numbers that
  // JSON cannot hold, undefined and functions are tagged; cycles and absurd
  // nesting are refused with a sentence naming the function.
  function encode(fn, value) {
    const stack = [];
    function enc(v, depth) {
      switch (typeof v) {
        case "number":
          if (v !== v) return tagged("NaN");
          if (v === Infinity) return tagged("Infinity");
          if (v === -Infinity) return tagged("-Infinity");
          if (v === 0 && 1 / v < 0) return tagged("-0");
          return v;
        case "string":
        case "boolean":
          return v;
        case "undefined":
          return tagged("undefined");
        case "function":
          return tagged("function");
        case "bigint":
          return tagged("bigint", String(v));
        case "symbol":
          return tagged("symbol", String(v));
      }
      if (v === null) return null;
      if (depth >= MAX_DEPTH)
        throw new TypeError(fn + " was given data nested more than " + MAX_DEPTH + " levels deep.");
      if (stack.indexOf(v) >= 0)
        throw new TypeError(fn + " was given an object that contains itself (a cycle); pass plain data.");
      stack.push(v);
      let out;
      if (Array.isArray(v)) {
        const n = v.length;
        out = new Array(n);
        for (let i = 0; i < n; i++) out[i] = enc(v[i], depth + 1);
      } else if (v instanceof Map) {
        out = {};
        for (const [k, x] of v) own(out, String(k), enc(x, depth + 1));
      } else if (v instanceof Set) {
        out = [];
        for (const x of v) out.push(enc(x, depth + 1));
      } else if (v instanceof Error) {
        out = tagged("error");
        out.name = String(v.name);
        out.message = String(v.message);
      } else {
        out = {};
        for (const k of Object.keys(v)) own(out, k, enc(v[k], depth + 1));
      }
      stack.pop();
      return out;
    }
    return JSON.stringify(enc(value, 0));
  }

  function call(name, args) {
    const answer = JSON.parse(nativeCall(name, encode(name, args)));
    if ("e" in answer) throw new Error(answer.e);
    return answer.v;
  }

  // Print writes each value as text.
  function printable(v) {
    if (typeof v === "string") return v;
    if (v === undefined || typeof v === "function" || typeof v === "symbol" || typeof v === "bigint")
      return String(v);
    if (v instanceof Error) return v.name + ": " + v.message;
    try {
      const text = JSON.stringify(v, function (key, x) {
        if (x instanceof Error) return x.name + ": " + x.message;
        if (x instanceof Map) return Object.fromEntries(x);
        if (x instanceof Set) return Array.from(x);
        if (typeof x === "bigint") return String(x);
        return x;
      });
      return text === undefined ? String(v) : text;
    } catch (e) {
      try {
        return String(v);
      } catch (inner) {
        return "[a value that cannot be written as text]";
      }
    }
  }

  const library = Object.create(null);
  for (const name of names) library[name] = function (...args) { return call(name, args); };
  library.document = "document";
  library.Print = function (...values) {
    return call("Print", [values.map(printable).join(" ")]);
  };
  // With a visitor, the native side hands over the walk (each layer without
  // its child list, and its children's entries); the visitor runs here.
  library.Get = function (...args) {
    const visitor = args.find(a => typeof a === "function");
    const answer = call("Get", args);
    if (!visitor) return answer;
    const out = [];
    function build(entry) {
      const node = entry.node;
      if (entry.children) node.children = entry.children.map(build);
      return node;
    }
    function visit(entry, parentCtx, depth, index) {
      let skip = false;
      const ctx = {node: entry.node, parentCtx, depth, index, bounds: entry.bounds,
                   problems: entry.problems, skipChildren() { skip = true; }};
      const r = visitor(entry.node, ctx);
      if (r !== undefined) out.push(r);
      if (!skip && entry.children)
        entry.children.forEach((c, i) => visit(c, ctx, depth + 1, i));
    }
    answer.forEach(build);
    answer.forEach((e, i) => visit(e, undefined, 0, i));
    return out;
  };
  Object.freeze(library);

  // Every free name of the script comes here: the library and `document`,
  // then what the script assigned without declaring it, then the globals.
  const scratch = Object.create(null);
  const sandbox = new Proxy(Object.create(null), {
    has(target, key) { return typeof key === "string"; },
    get(target, key) {
      if (typeof key !== "string") return undefined;
      if (key in library) return library[key];
      if (key in scratch) return scratch[key];
      if (key in globalThis) return globalThis[key];
      throw new ReferenceError(key + " is not defined");
    },
    set(target, key, value) {
      if (typeof key === "string" && !(key in library)) scratch[key] = value;
      return true;
    },
    deleteProperty(target, key) {
      if (typeof key === "string") delete scratch[key];
      return true;
    },
  });

  function describe(e) {
    try {
      if (e !== null && typeof e === "object" && typeof e.message === "string")
        return {name: typeof e.name === "string" ? e.name : "Error", message: e.message};
      if (typeof e === "string") return {name: "Error", message: e};
      if (e !== null && typeof e === "object") {
        const text = JSON.stringify(e);
        if (text !== undefined) return {name: "Error", message: text};
      }
      return {name: "Error", message: String(e)};
    } catch (inner) {
      return {name: "Error", message: "the script threw a value that cannot be written as text"};
    }
  }

  return function run(source) {
    try {
      const body = new Function("sandbox", "with (sandbox) {\n" + source + "\n}");
      body.call(undefined, sandbox);
      return JSON.stringify({ok: true});
    } catch (e) {
      return JSON.stringify({ok: false, error: describe(e)});
    }
  };
}))JS";
}

}  // namespace vexa::script
