// What an MCP client does with Vexa, asserted the same way over either transport.
import assert from 'node:assert/strict';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import { toolNames, promptNames } from './support.mjs';

export async function exercise(client) {
  // initialize (done by connect)
  assert.deepEqual(client.getServerVersion(), { name: 'vexa', version: '0.1.0' });
  assert.deepEqual(client.getServerCapabilities(), {
    tools: { listChanged: false },
    prompts: { listChanged: false },
  });
  assert.match(client.getInstructions(), /^Vexa is a design app; you edit the open design through scripts\./);

  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), toolNames);
  const edit = tools.find((t) => t.name === 'edit_design');
  assert.equal(edit.title, 'Edit a Vexa design');
  assert.deepEqual(edit.annotations, {
    title: 'Edit a Vexa design', readOnlyHint: false, destructiveHint: true, idempotentHint: false, openWorldHint: false,
  });
  assert.deepEqual(edit.inputSchema.required, ['uri']);
  assert.deepEqual(Object.keys(edit.inputSchema.properties), ['description', 'uri', 'input', 'edits', 'editId', 'label', 'tab']);

  const { prompts } = await client.listPrompts();
  assert.deepEqual(prompts.map((p) => p.name), promptNames);
  assert.deepEqual(prompts[0].arguments, [{
    name: 'scope',
    description: 'The part to rebuild, e.g. "the login flow" or a folder. Leave empty for the whole app.',
    required: false,
  }]);

  const prompt = await client.getPrompt({ name: 'code-sync', arguments: { scope: '  the login flow  ' } });
  assert.equal(prompt.description, 'Update a design made from code with the changes in the code since then.');
  assert.equal(prompt.messages.length, 1);
  assert.equal(prompt.messages[0].role, 'user');
  assert.ok(prompt.messages[0].content.text.startsWith(
    "Sync the Vexa design with this repo's code, only the login flow: list what changed in the code"));
  assert.ok(prompt.messages[0].content.text.includes('read_guide with path "code-to-design.md"'));

  // A tool call comes back as a tool result: the workspace record as JSON.
  const result = await client.callTool({ name: 'get_workspace', arguments: {} });
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  assert.notEqual(result.isError, true, result.content[0].text);
  const workspace = JSON.parse(result.content[0].text);
  assert.deepEqual(workspace.app, { name: 'Vexa', version: '0.1.0', platform: 'linux', signedIn: false });
  assert.equal(workspace.tabs.length, 1);

  // Protocol errors arrive as errors.
  await assert.rejects(client.callTool({ name: 'draw_cat', arguments: {} }), (e) =>
    e instanceof McpError && e.code === -32602 && /Unknown tool: draw_cat/.test(e.message));
  await assert.rejects(client.getPrompt({ name: 'haiku' }), (e) =>
    e instanceof McpError && e.code === -32602 && /Unknown prompt: haiku/.test(e.message));
}
