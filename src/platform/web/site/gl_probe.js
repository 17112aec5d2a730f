'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// Whether WebGL draws in software, told by the time a few draws take: a
// graphics processor fills these pixels within a millisecond or two, a
// processor's cores (llvmpipe, SwiftShader) take several times as long even
// with many of them, and ten times as long or more with two.
window.TavrinGlProbe = (() => {
  const SIZE = 512;
  const DRAWS = 8;
  const SLOW_MS = 5;

  const VERTICES = `#version 300 es
    void main() {
      vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
      gl_Position = vec4(corner, 0.0, 1.0);
    }`;
  // Enough work per pixel that a draw is not only the cost of a call.
  const PIXELS = `#version 300 es
    precision highp float;
    uniform float seed;
    out vec4 colour;
    void main() {
      vec2 at = gl_FragCoord.xy * seed;
      float sum = 0.0;
      for (int i = 0; i < 16; ++i) sum += sin(at.x + sum) * cos(at.y - sum);
      colour = vec4(sum, sum, sum, 1.0);
    }`;

  function program(gl) {
    const made = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, VERTICES], [gl.FRAGMENT_SHADER, PIXELS]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      gl.attachShader(made, shader);
    }
    gl.linkProgram(made);
    return gl.getProgramParameter(made, gl.LINK_STATUS) ? made : null;
  }

  // `gl`, a WebGL 2 context of a canvas of the page's own. Reading a pixel
  // back waits until the draws before it are done.
  function drawsSlowly(gl) {
    gl.canvas.width = SIZE;
    gl.canvas.height = SIZE;
    gl.viewport(0, 0, SIZE, SIZE);
    const drawing = program(gl);
    if (!drawing) return true;
    gl.useProgram(drawing);
    const seed = gl.getUniformLocation(drawing, 'seed');
    const pixel = new Uint8Array(4);
    const draw = (count) => {
      for (let i = 0; i < count; ++i) {
        gl.uniform1f(seed, 0.5 + i / 1000);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
      }
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    };
    // The first draw compiles and sets up; it is not counted.
    draw(1);
    const start = performance.now();
    draw(DRAWS);
    return performance.now() - start >= SLOW_MS;
  }

  return { drawsSlowly };
})();
