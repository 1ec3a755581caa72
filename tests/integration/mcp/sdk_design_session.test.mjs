// A design session through the official SDK client, over HTTP and through
// `vexa --mcp-stdio`: an agent gives a saved file two-theme tokens, builds a
// screen with a button variant set, instances and a prototype link, reads it
// back as code, moves the design system into a library file beside the
// document, and saves. The files on disk are read back with `vexa convert`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { startVexa, vexaBin, sleep } from './support.mjs';

const steps = [
  ['Tokens', `
SetVariables({
  'color.surface': { type: 'color', value: [{ value: '#ffffff', theme: { mode: 'light' } }, { value: '#0b1220', theme: { mode: 'dark' } }] },
  'color.text': { type: 'color', value: [{ value: '#101828', theme: { mode: 'light' } }, { value: '#f2f4f7', theme: { mode: 'dark' } }] },
  'color.primary': { type: 'color', value: [{ value: '#2563eb', theme: { mode: 'light' } }, { value: '#60a5fa', theme: { mode: 'dark' } }] },
  'space.1': { type: 'number', value: 8 },
  'space.2': { type: 'number', value: 16 },
  'space.3': { type: 'number', value: 24 },
  'copy.cta': { type: 'string', value: 'Sign in' } })`],
  ['Screens', `
Add(document, { type: 'frame', name: 'Sign in', x: 0, y: 0, width: 390, height: 844, fill: '$color.surface',
  layout: 'vertical', padding: '$space.3', gap: '$space.2', children: [
    { type: 'text', name: 'Title', content: 'Welcome back', fontSize: 28, fill: '$color.text' },
    { type: 'frame', name: 'Form', width: 'fill', layout: 'vertical', gap: '$space.1' }] })
Add(document, { type: 'frame', name: 'Home', x: 470, y: 0, width: 390, height: 844, fill: '$color.surface',
  layout: 'vertical', padding: '$space.3', children: [
    { type: 'text', name: 'Greeting', content: 'Hello again', fontSize: 28, fill: '$color.text' }] })`],
  ['Buttons', `
const primary = Add(document, { type: 'frame', name: 'Button', component: true, x: 0, y: -200,
  layout: 'horizontal', padding: [12, 20], cornerRadius: 8, fill: '$color.primary',
  children: [{ type: 'text', name: 'Label', content: 'Button', fontSize: 16, fill: '#ffffff' }] })
const secondary = Add(document, { type: 'frame', name: 'Button secondary', component: true, x: 200, y: -200,
  layout: 'horizontal', padding: [12, 20], cornerRadius: 8, fill: '$color.surface', stroke: '$color.primary', strokeWidth: 1,
  children: [{ type: 'text', name: 'Label', content: 'Button', fontSize: 16, fill: '$color.primary' }] })
MakeComponentSet('Button', [{ props: { kind: 'primary' }, members: [primary] },
                            { props: { kind: 'secondary' }, members: [secondary] }])
Duplicate(primary, 'sign-in/form', { name: 'Go', width: 'fill', overrides: { Label: { content: '$copy.cta' } } })
Duplicate(primary, 'sign-in/form', { name: 'Later', width: 'fill', overrides: { Label: { content: 'Not now' } } })
SetVariant('sign-in/later', { kind: 'secondary' })
Change('sign-in/go', { metadata: { type: 'vexa.prototype', prototype: { links: [
  { trigger: 'click', action: 'navigate', target: 'home' }] } } })`],
];

async function session(client, dir, file) {
  const uri = 'file://' + file.split('/').map(encodeURIComponent).join('/');
  const call = (name, args) => client.callTool({ name, arguments: { uri, ...args } });
  // The editor opens the file at start; wait until a script finds it.
  let first;
  for (let i = 0; i < 100; i++) {
    first = await call('edit_design', { description: steps[0][0], input: steps[0][1] });
    if (!first.isError) break;
    await sleep(100);
  }
  assert.equal(first.isError, false, first.content[0].text);
  for (const [description, input] of steps.slice(1)) {
    const result = await call('edit_design', { description, input });
    assert.equal(result.isError, false, result.content[0].text);
    assert.ok(result.content[0].text.startsWith(description + '\n'), result.content[0].text);
  }

  // Read back: the outline names the instances by their variants, the code
  // carries the link and the theme's colours.
  const read = await call('edit_design', { description: 'Read', input: "Print(Outline('sign-in', 3))" });
  assert.equal(read.isError, false, read.content[0].text);
  const outline = read.content[0].text;
  assert.match(outline, /Go \[instance of button "Button"\] sign-in\/go/);
  assert.match(outline, /Later \[instance of button-secondary "Button secondary"\] sign-in\/later/);
  const code = await call('get_code', { ids: ['sign-in'] });
  assert.notEqual(code.isError, true, code.content[0].text);
  assert.match(code.content[0].text, /Welcome back/);

  // The design system goes into a library beside the file.
  const moved = await call('edit_design', { description: 'Library', input: 'Print(MoveDesignSystemToFile())' });
  assert.equal(moved.isError, false, moved.content[0].text);
  const libraryPath = join(dir, 'Design system.vexa');
  assert.equal(moved.content[0].text,
    'Library\nMoved 6 design-system variables to Design system.vexa, linked as "ds"\nPrinted:\n' + libraryPath);
  assert.ok(existsSync(libraryPath));
  // The file is linked now: moving to it under another alias is refused.
  const again = await call('edit_design', { input: "MoveDesignSystemToFile('Design system', 'tokens')" });
  assert.equal(again.isError, true);
  assert.match(again.content[0].text,
    /^Execute failed: MoveDesignSystemToFile: Design system\.vexa is already linked as "ds"\. Call MoveDesignSystemToFile\("Design system", "ds"\)\./);

  const saved = await call('save_document', {});
  assert.notEqual(saved.isError, true, saved.content[0].text);

  // Both files on disk, read back by the command-line converter.
  const app = join(dir, 'app-back.json');
  const lib = join(dir, 'lib-back.json');
  execFileSync(vexaBin, ['convert', file, app]);
  execFileSync(vexaBin, ['convert', libraryPath, lib]);
  const doc = JSON.parse(readFileSync(app, 'utf8'));
  const library = JSON.parse(readFileSync(lib, 'utf8'));
  assert.deepEqual(doc.imports, { ds: './Design system.vexa' });
  assert.deepEqual(Object.keys(doc.variables), ['copy.cta']);
  assert.deepEqual(Object.keys(library.variables).sort(),
    ['color.primary', 'color.surface', 'color.text', 'space.1', 'space.2', 'space.3']);
  assert.deepEqual(library.themes, { mode: ['light', 'dark'] });
  const signIn = doc.children.find((n) => n.name === 'Sign in');
  assert.equal(signIn.fill, '$ds:color.surface');
  assert.equal(signIn.gap, '$ds:space.2');
}

const design = { version: '3.0', children: [] };

for (const how of ['HTTP', 'stdio']) {
  test(`an agent designs a two-theme flow and moves its system to a library (${how})`, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'vexa-session-'));
    const json = join(dir, 'app.json');
    const file = join(dir, 'app.vexa');
    writeFileSync(json, JSON.stringify(design));
    execFileSync(vexaBin, ['convert', json, file]);
    const vexa = await startVexa([file]);
    try {
      const client = new Client({ name: 'vexa-test', version: '1.0.0' });
      const transport = how === 'HTTP'
        ? new StreamableHTTPClientTransport(new URL(vexa.url), {
          requestInit: { headers: { Authorization: `Bearer ${vexa.token}` } } })
        : new StdioClientTransport({ command: vexaBin, args: ['--mcp-stdio'], env: { HOME: vexa.home }, stderr: 'pipe' });
      await client.connect(transport);
      await session(client, dir, file);
      await client.close();
    } finally {
      assert.equal(await vexa.stop(), 0);
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
