// edit_design end to end: the official SDK client sends scripts to the real
// headless editor, reads the reply text and the screenshot as image content,
// and repairs a failed script with its editId.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startVexa, vexaBin, sleep } from './support.mjs';

const design = {
  version: '3.0',
  children: [{
    uid: 'aaaaaaaaaaaaaaaa', id: 'home', type: 'frame', name: 'Home', x: 0, y: 0,
    width: 390, height: 844, fill: '#ffffff', layout: 'vertical', padding: 24, gap: 16,
    children: [{ uid: 'bbbbbbbbbbbbbbbb', id: 'title', type: 'text', name: 'Title',
                 content: 'Welcome', fill: '#111111', fontSize: 24 }],
  }],
};

test('edit_design runs a script, answers with its reply and its screenshot', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'vexa-edit-'));
  const json = join(dir, 'app.json');
  const file = join(dir, 'app.vexa');
  writeFileSync(json, JSON.stringify(design));
  execFileSync(vexaBin, ['convert', json, file]);
  const vexa = await startVexa([file]);
  try {
    const client = new Client({ name: 'vexa-test', version: '1.0.0' });
    const transport = new StreamableHTTPClientTransport(new URL(vexa.url), {
      requestInit: { headers: { Authorization: `Bearer ${vexa.token}` } },
    });
    await client.connect(transport);
    const uri = 'file://' + file.split('/').map(encodeURIComponent).join('/');

    // The file is opened by the editor's start; wait until a script finds it.
    let result;
    for (let i = 0; i < 100; i++) {
      result = await client.callTool({ name: 'edit_design', arguments: {
        uri, description: 'Add a card',
        input: "const id = Add('home', { type: 'rectangle', name: 'Card', width: 342, height: 120, fill: '#3366ff' });\n" +
               "Change('home/title', { content: 'Hello' });\nTakeScreenshot(['home']);",
      } });
      if (!result.isError) break;
      await sleep(100);
    }
    assert.equal(result.isError, false, JSON.stringify(result.content));
    assert.equal(result.content[0].type, 'text');
    assert.match(result.content[0].text, /^Add a card\nCreated 1 node:\n  home\/card \(uid [0-9a-z]{16}\) = Card \(rectangle\)\nUpdated home\/title "Title": content$/);
    assert.equal(result.content.length, 2);
    const image = result.content[1];
    assert.equal(image.type, 'image');
    assert.equal(image.mimeType, 'image/png');
    const png = Buffer.from(image.data, 'base64');
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    // 390 × 844 at scale 2 would be 1688 px tall: fitted to 1568 px a side
    // (scale 1.8578), 725 × 1568.
    assert.equal(png.readUInt32BE(16), 725);
    assert.equal(png.readUInt32BE(20), 1568);

    // A failed script changes nothing and hands back its repair handle.
    const failed = await client.callTool({ name: 'edit_design', arguments: {
      uri, input: "Change('home/card', { fill: '#00aa00' });\nChange('home/nowhere', { x: 1 });" } });
    assert.equal(failed.isError, true);
    const editId = failed.content[0].text.match(/editId "([0-9a-z]{10})"/)[1];
    const repaired = await client.callTool({ name: 'edit_design', arguments: {
      uri, editId, edits: [{ find: 'home/nowhere', replace: 'home/title' }] } });
    assert.equal(repaired.isError, false, repaired.content[0].text);
    assert.equal(repaired.content[0].text, 'Executed\nUpdated home/card "Card": fill\nUpdated home/title "Title": x');
    await client.close();
  } finally {
    assert.equal(await vexa.stop(), 0);
    rmSync(dir, { recursive: true, force: true });
  }
});
