// The workspace tools through the official SDK client, against the real
// editor with a design open: get_workspace, preview_theme, get_code,
// save_document and read_guide.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startVexa, vexaBin } from './support.mjs';

const design = {
  version: '3.0',
  variables: { bg: { type: 'color', value: [{ value: '#ffffff' }, { value: '#111111', theme: { mode: 'dark' } }] } },
  themes: { mode: ['light', 'dark'] },
  children: [{
    uid: 'ws00000000000001', type: 'frame', name: 'Home', width: 320, height: 200, fill: '$bg',
    layout: 'vertical', padding: 16, gap: 8,
    children: [{ uid: 'ws00000000000002', type: 'text', name: 'Title', content: 'Hello', fontSize: 20 }],
  }],
};

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
};

test('the workspace tools answer an SDK client', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'vexa-ws folder é-'));
  const json = join(folder, 'home.json');
  const file = join(folder, 'home page.vexa');
  writeFileSync(json, JSON.stringify(design));
  execFileSync(vexaBin, ['convert', json, file]);
  const vexa = await startVexa([file]);
  try {
    const client = new Client({ name: 'vexa-test', version: '1.0.0' });
    await client.connect(new StreamableHTTPClientTransport(new URL(vexa.url), {
      requestInit: { headers: { Authorization: `Bearer ${vexa.token}` } },
    }));

    // The file given on the command line arrives a moment after start.
    let workspace;
    for (let i = 0; i < 100; i++) {
      workspace = JSON.parse(text(await client.callTool({ name: 'get_workspace', arguments: {} })));
      if (workspace.document.path === file) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.equal(workspace.document.path, file);
    assert.equal(workspace.document.name, 'home page');
    assert.deepEqual(Object.keys(workspace), ['app', 'document', 'tabs', 'selection', 'viewport', 'themes',
      'variables', 'fonts', 'libraries', 'capabilities']);
    const uri = workspace.document.uri;
    assert.ok(uri.startsWith('file://') && uri.includes('home%20page.vexa'), uri);

    const theme = await client.callTool({ name: 'preview_theme', arguments: { theme: { mode: 'dark' }, uri } });
    assert.deepEqual(JSON.parse(text(theme)).active, { mode: 'dark' });
    const bad = await client.callTool({ name: 'preview_theme', arguments: { theme: { mode: 'dim' }, uri } });
    assert.equal(bad.isError, true);
    assert.equal(text(bad), 'Invalid value "dim" for axis "mode". Valid values: light, dark');
    assert.deepEqual(JSON.parse(text(await client.callTool({ name: 'preview_theme', arguments: { theme: {} } }))).active,
      { mode: 'light' });

    const code = text(await client.callTool({ name: 'get_code', arguments: { uri, ids: ['document'] } }));
    assert.ok(code.startsWith('HTML:\n<section id="home"'), code);
    assert.match(code, /\n\nCSS:\n[\s\S]*background-color: var\(--bg\);/);
    assert.match(code, /\[data-mode="dark"\] \{\n {2}--bg: #111111;/);
    const page = text(await client.callTool({ name: 'get_code', arguments: { uri, ids: ['ws00000000000001'], format: 'page' } }));
    assert.ok(page.startsWith('<!doctype html>'));
    assert.match(page, /<title>Home<\/title>/);
    const none = await client.callTool({ name: 'get_code', arguments: { uri, ids: [] } });
    assert.equal(none.isError, true);
    assert.equal(text(none), 'get_code needs ids: layer ids or readable paths, or ["document"].');

    const saved = text(await client.callTool({ name: 'save_document', arguments: { uri, path: join(folder, 'copy.zeph') } }));
    const target = join(folder, 'copy.vexa');
    assert.equal(saved, `Saved ${target}\nThis tab is now the file ${target}; use uri ${'file://' + target.split('/').map(encodeURIComponent).join('/')} from now on. Vexa saves .vexa only: the file was saved as the .vexa beside that path.`);
    assert.ok(existsSync(target));

    const guide = text(await client.callTool({ name: 'read_guide', arguments: {} }));
    assert.match(guide, /^# Vexa guide for agents/);
    assert.match(guide, /^## Motion pass$/m);
    assert.match(text(await client.callTool({ name: 'read_guide', arguments: { path: 'execute.md' } })), /^# Script functions/);
    const missing = await client.callTool({ name: 'read_guide', arguments: { path: 'nope.md' } });
    assert.equal(missing.isError, true);
    assert.equal(text(missing), 'No guide page nope.md. Call read_guide with no path for the list of pages.');
    await client.close();
  } finally {
    assert.equal(await vexa.stop(), 0);
    rmSync(folder, { recursive: true, force: true });
  }
});
