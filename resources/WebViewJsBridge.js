(function () {
  if (typeof window.external == 'object') return;
  var names = [%@];
  var bridge = {};
  names.forEach(function (name) {
    bridge[name] = function () {
      var args = {};
      for (var i = 0; i < arguments.length; i++) args[String(i)] = arguments[i];
      window.location.href = 'jscall:' + name + ':' + encodeURIComponent(JSON.stringify(args));
    };
  });
  window.external = bridge;
})();
