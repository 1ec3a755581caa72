#!/usr/bin/env python3
"""Writes the designs of the code corpus (tests/editor/codegen/corpus/*.json).

Hand-made cases cover each kind of layout, text, paint, effect, icon, picture,
variable and instance; a few more are generated from a fixed seed. Run it after
changing a case, then record: node tools/code-corpus/record.mjs
"""
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'tests', 'editor', 'codegen', 'corpus')
PNG = ('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAFAAAAA8AQMAAADL6a/PAAAABlBMVEUQuYH0P16IQ42sAAAAFUlEQVQoz2NgA'
       'IH/IMAwyhxlDgYmAGMsKuS/z+HCAAAAAElFTkSuQmCC')

counter = [0]


def uid():
    counter[0] += 1
    return 'cc%014d' % counter[0]


def screen(name, children, width=360, height=480, **extra):
    node = {'uid': uid(), 'type': 'frame', 'name': name, 'x': 0, 'y': 0, 'width': width, 'height': height,
            'fill': '#ffffff', 'layout': 'vertical', 'padding': 16, 'gap': 12, 'children': children}
    node.update(extra)
    return node


def box(name, w=48, h=32, fill='#3b82f6', **extra):
    node = {'uid': uid(), 'type': 'rectangle', 'name': name, 'width': w, 'height': h, 'fill': fill}
    node.update(extra)
    return node


def text(name, content, **extra):
    node = {'uid': uid(), 'type': 'text', 'name': name, 'content': content, 'fill': '#111827'}
    node.update(extra)
    return node


def frame(name, children, **extra):
    node = {'uid': uid(), 'type': 'frame', 'name': name, 'children': children}
    node.update(extra)
    return node


cases = {}


def case(name, *screens, **doc):
    d = {'version': '3.0', 'children': list(screens)}
    d.update(doc)
    cases[name] = d


# --- Rows and columns
for justify in ['start', 'center', 'end', 'between', 'around', 'evenly']:
    case('row-justify-' + justify, screen('Row ' + justify, [
        frame('Row', [box('A'), box('B', 64, 40, '#ef4444'), box('C', 32, 24, '#10b981')], width='fill', height=64,
              layout='horizontal', justifyContent=justify, alignItems='center', gap=8, fill='#f3f4f6', padding=8)]))
for align in ['start', 'center', 'end', 'stretch']:
    case('column-align-' + align, screen('Column ' + align, [
        frame('Column', [box('A', 120, 24), box('B', 200, 24, '#ef4444'),
                         box('C', 80, 24, '#10b981', **({'width': 'fill'} if align == 'stretch' else {}))],
              width='fill', layout='vertical', alignItems=align, gap=6, fill='#f3f4f6', padding=[8, 12])]))
case('row-fill-grow', screen('Grow', [
    frame('Row', [box('Fixed', 60, 40), box('Fill', 'fill', 40, '#ef4444'),
                  box('Fill twice', 'fill', 40, '#10b981', grow=2), box('Min', 'fill', 40, '#f59e0b', minWidth=70)],
          width='fill', layout='horizontal', gap=8, fill='#f3f4f6', padding=8)]))
case('row-wrap', screen('Wrap', [
    frame('Tags', [frame('Tag %d' % i, [text('Label', 'Tag number %d' % i, fontSize=13)], layout='horizontal',
                         padding=[4, 10], cornerRadius=12, fill='#e0e7ff') for i in range(9)],
          width='fill', layout='horizontal', wrap=True, gap=8, crossGap=10)]))
case('column-wrap-justify', screen('Column wrap', [
    frame('Cells', [box('Cell %d' % i, 90, 50, ['#3b82f6', '#ef4444', '#10b981'][i % 3]) for i in range(7)],
          width='fill', height=200, layout='vertical', wrap=True, gap=8, crossGap=16, justifyContent='center')]))
case('nested-stacks', screen('Nested', [
    frame('Header', [text('Title', 'Inbox', fontSize=22, fontWeight='700'), frame('Spacer', [], width='fill', height=1),
                     box('Avatar', 32, 32, '#a855f7', cornerRadius=16)],
          width='fill', layout='horizontal', alignItems='center', gap=8),
    frame('List', [frame('Item %d' % i, [box('Dot', 10, 10, '#22c55e', cornerRadius=5),
                                         frame('Lines', [text('Subject', 'Message subject %d' % i, fontWeight='600'),
                                                         text('Preview', 'A short preview of the message body', fill='#6b7280', fontSize=13)],
                                               layout='vertical', gap=2, width='fill')],
                         layout='horizontal', alignItems='center', gap=10, padding=10, width='fill', fill='#f9fafb', cornerRadius=8)
                   for i in range(4)], width='fill', layout='vertical', gap=6)]))
case('baseline-align', screen('Baseline', [
    frame('Row', [text('Big', 'Price', fontSize=32, fontWeight='700'), text('Small', '/ month', fontSize=14, fill='#6b7280'),
                  text('Mid', 'billed yearly', fontSize=18)], layout='horizontal', alignItems='baseline', gap=8)]))

# --- Grids
case('grid-fr-px-auto', screen('Grid', [
    frame('Grid', [box('Cell %d' % i, 'fill', 40, ['#3b82f6', '#ef4444', '#10b981', '#f59e0b'][i % 4]) for i in range(6)],
          width='fill', layout='grid', gap=8, crossGap=12,
          columns=[{'size': 1, 'unit': 'fr'}, {'size': 80, 'unit': 'px'}, {'size': 2, 'unit': 'fr'}])]))
case('grid-spans', screen('Spans', [
    frame('Grid', [box('Wide', 'fill', 'fill', '#3b82f6', colSpan=2), box('Tall', 'fill', 'fill', '#ef4444', rowSpan=2),
                   box('One', 'fill', 'fill', '#10b981'), box('Two', 'fill', 'fill', '#f59e0b'),
                   box('Placed', 'fill', 'fill', '#8b5cf6', col=1, row=3, colSpan=3)],
          width='fill', layout='grid', gap=8, crossGap=8,
          columns=[{'size': 1, 'unit': 'fr'}] * 3, rows=[{'size': 60, 'unit': 'px'}] * 3)]))
case('grid-align-items', screen('Grid align', [
    frame('Grid', [box('Small %d' % i, 40, 20 + 10 * i, '#0ea5e9') for i in range(4)],
          width='fill', height=200, layout='grid', gap=10, crossGap=10, justifyContent='center', alignItems='end',
          columns=[{'size': 1, 'unit': 'fr'}] * 2, rows=[{'size': 1, 'unit': 'fr'}] * 2, fill='#f1f5f9')]))

# --- Free layout, pins, groups, absolute children
case('free-pins', screen('Pins', [
    box('Top left', 60, 40, '#3b82f6', x=10, y=10),
    box('Right', 60, 40, '#ef4444', x=280, y=10, pinX='right'),
    box('Center', 80, 40, '#10b981', x=140, y=200, pinX='center', pinY='center'),
    box('Stretch', 300, 30, '#f59e0b', x=30, y=400, pinX='left_right', pinY='bottom'),
], layout='none', padding=0))
case('free-group', screen('Group', [
    {'uid': uid(), 'type': 'group', 'name': 'Badge', 'x': 0, 'y': 0, 'children': [
        box('Back', 120, 48, '#1e293b', x=40, y=60, cornerRadius=24),
        text('Label', 'NEW', x=70, y=72, fill='#ffffff', fontWeight='700', fontSize=18)]},
    box('Loose', 50, 50, '#ef4444', x=200, y=200, cornerRadius=25, rotation=15),
], layout='none', padding=0))
case('absolute-child', screen('Absolute', [
    frame('Card', [text('Title', 'Card title', fontSize=18), text('Body', 'Some body text in the card.'),
                   box('Corner badge', 24, 24, '#ef4444', cornerRadius=12, absolute=True, x=280, y=-8)],
          width='fill', layout='vertical', gap=6, padding=16, fill='#f3f4f6', cornerRadius=12)]))

# --- Text
case('text-sizes-weights', screen('Type', [
    text('H1', 'Heading one', fontSize=36, fontWeight='800'), text('H2', 'Heading two', fontSize=24, fontWeight='600'),
    text('Body', 'Body text at sixteen', fontSize=16), text('Small', 'Small print', fontSize=12, fill='#6b7280'),
    text('Italic', 'Italic words', fontSize=16, fontStyle='italic'), text('Light', 'Light weight', fontSize=20, fontWeight='300')]))
case('text-spans', screen('Spans', [
    text('Mixed', 'Bold, red and underlined', fontSize=18,
         spans=[{'text': 'Bold', 'fontWeight': '700'}, {'text': ', '}, {'text': 'red', 'fill': '#dc2626'},
                {'text': ' and '}, {'text': 'underlined', 'underline': True}])]))
case('text-features', screen('Features', [
    text('Tabular', '1,111.10\n9,876.54', fontSize=18, fontFeatures={'tnum': 1}),
    text('Plain', '1,111.10\n9,876.54', fontSize=18),
    text('Spaced', 'LETTER SPACING', fontSize=14, letterSpacing=2),
    text('Upper', 'made upper', textCase='upper', fontSize=16), text('Struck', 'struck through', strikethrough=True)]))
case('text-wrapping', screen('Wrap', [
    text('Paragraph', 'A paragraph that wraps at the width of its box, over several lines, as long text in a card does.',
         width='fill', textResize='fixed-width', fontSize=16, lineHeight=1.5),
    text('Centered', 'Centred text that also wraps onto a second line here', width=200, textResize='fixed-width',
         textAlign='center', fontSize=15),
    text('Right', 'Right aligned', width='fill', textResize='fixed-width', textAlign='right')]))
case('text-lists', screen('Lists', [
    text('Bullets', 'First point\nSecond point\nThird point', listStyle='bullet', width='fill', textResize='fixed-width'),
    text('Numbers', 'One\nTwo\nThree', listStyle='number', width='fill', textResize='fixed-width'),
    text('Spaced', 'Para one\n\nPara three', paragraphSpacing=8, width='fill', textResize='fixed-width')]))
case('text-vertical-align', screen('Vertical', [
    text('Middle', 'Middle', width='fill', height=60, textResize='fixed', textAlignVertical='middle', fill='#111827'),
    text('Bottom', 'Bottom', width='fill', height=60, textResize='fixed', textAlignVertical='bottom'),
    text('Clamp', 'Line one of many\nLine two of many\nLine three of many', width='fill', textResize='fixed-width', maxLines=2)]))

# --- Paints
case('gradients-linear', screen('Linear', [
    box('Down', 'fill', 60, {'type': 'gradient', 'colors': [{'color': '#3b82f6', 'position': 0}, {'color': '#ec4899', 'position': 1}]}),
    box('Right', 'fill', 60, {'type': 'gradient', 'rotation': 90, 'colors': [{'color': '#f59e0b', 'position': 0}, {'color': '#10b981', 'position': 1}]}),
    box('Three stops', 'fill', 60, {'type': 'gradient', 'rotation': 0, 'colors': [{'color': '#111827', 'position': 0}, {'color': '#6366f1', 'position': 0.4}, {'color': '#ffffff', 'position': 1}]}),
    box('Diagonal', 'fill', 80, {'type': 'gradient', 'rotation': 135, 'colors': [{'color': '#0ea5e9', 'position': 0}, {'color': '#a855f7', 'position': 1}]})]))
case('gradients-radial-angular', screen('Radial', [
    box('Radial', 'fill', 120, {'type': 'gradient', 'gradientType': 'radial', 'colors': [{'color': '#fde68a', 'position': 0}, {'color': '#b45309', 'position': 1}]}),
    box('Angular', 160, 160, {'type': 'gradient', 'gradientType': 'angular', 'colors': [{'color': '#ef4444', 'position': 0}, {'color': '#3b82f6', 'position': 0.5}, {'color': '#ef4444', 'position': 1}]}, cornerRadius=80)]))
case('paint-layers-opacity', screen('Layers', [
    box('Stacked', 'fill', 80, ['#1d4ed8', {'type': 'gradient', 'rotation': 90, 'colors': [{'color': '#ffffff00', 'position': 0}, {'color': '#ffffffcc', 'position': 1}]}]),
    box('Half', 'fill', 60, '#dc2626', opacity=0.5),
    box('Paint opacity', 'fill', 60, {'type': 'color', 'color': '#16a34a', 'opacity': 0.4})]))

# --- Effects
case('shadows', screen('Shadows', [
    box('Soft', 'fill', 70, '#ffffff', cornerRadius=12, effect={'type': 'shadow', 'offset': {'x': 0, 'y': 8}, 'blur': 24, 'color': '#0f172a40'}),
    box('Two', 'fill', 70, '#ffffff', cornerRadius=12, effect=[{'type': 'shadow', 'offset': {'x': 0, 'y': 1}, 'blur': 2, 'color': '#00000033'},
                                                                {'type': 'shadow', 'offset': {'x': 0, 'y': 12}, 'blur': 20, 'spread': -4, 'color': '#1e40af40'}]),
    box('Inner', 'fill', 70, '#e5e7eb', cornerRadius=12, effect={'type': 'shadow', 'shadowType': 'inner', 'offset': {'x': 0, 'y': 4}, 'blur': 8, 'color': '#00000055'})],
    padding=24, gap=28, fill='#f8fafc'))
case('blurs', screen('Blurs', [
    box('Blurred', 120, 80, '#3b82f6', effect={'type': 'blur', 'radius': 8}),
    frame('Backdrop host', [box('Behind', 200, 60, '#ef4444', x=20, y=20),
                            box('Glass', 200, 60, '#ffffff55', x=60, y=40, effect={'type': 'background_blur', 'radius': 16})],
          width='fill', height=140, layout='none')]))
case('text-shadow', screen('Text shadow', [
    text('Shadowed', 'Shadow under text', fontSize=28, fontWeight='700', effect={'type': 'shadow', 'offset': {'x': 2, 'y': 3}, 'blur': 4, 'color': '#00000066'})]))

# --- Strokes and radii
case('strokes-alignment', screen('Strokes', [
    box('Inner', 'fill', 50, '#eff6ff', stroke='#2563eb', strokeWidth=4, strokeAlignment='inner', cornerRadius=8),
    box('Center', 'fill', 50, '#eff6ff', stroke='#2563eb', strokeWidth=4, cornerRadius=8),
    box('Outer', 'fill', 50, '#eff6ff', stroke='#2563eb', strokeWidth=4, strokeAlignment='outer', cornerRadius=8)],
    padding=24, gap=24))
case('strokes-sides-dash', screen('Sides', [
    box('Bottom line', 'fill', 50, '#ffffff', stroke='#111827', strokeWidth={'top': 0, 'right': 0, 'bottom': 2, 'left': 0}),
    box('Left bar', 'fill', 50, '#f9fafb', stroke='#f59e0b', strokeWidth={'top': 0, 'right': 0, 'bottom': 0, 'left': 6}),
    box('Dashed', 'fill', 50, '#ffffff', stroke='#6b7280', strokeWidth=2, strokeDash=[6, 4], strokeAlignment='inner', cornerRadius=6)],
    padding=24, gap=16))
case('radii-shapes', screen('Radii', [
    frame('Row', [box('Round', 80, 80, '#6366f1', cornerRadius=16), box('Corners', 80, 80, '#ec4899', cornerRadius=[0, 24, 0, 24]),
                  {'uid': uid(), 'type': 'ellipse', 'name': 'Circle', 'width': 80, 'height': 80, 'fill': '#14b8a6'},
                  {'uid': uid(), 'type': 'ellipse', 'name': 'Oval', 'width': 60, 'height': 80, 'fill': '#f97316'}],
          layout='horizontal', gap=12),
    frame('Shapes', [{'uid': uid(), 'type': 'polygon', 'name': 'Hexagon', 'polygonCount': 6, 'width': 80, 'height': 80, 'fill': '#0ea5e9'},
                     {'uid': uid(), 'type': 'path', 'name': 'Check', 'width': 60, 'height': 60, 'geometry': 'M5 30 L25 50 L55 10',
                      'viewBox': [0, 0, 60, 60], 'stroke': '#16a34a', 'strokeWidth': 4, 'strokeLinecap': 'round'},
                     {'uid': uid(), 'type': 'ellipse', 'name': 'Ring', 'width': 70, 'height': 70, 'innerRadius': 0.6, 'fill': '#a855f7'}],
          layout='horizontal', gap=12)]))

# --- Icons and pictures
case('icons-lucide', screen('Icons', [
    frame('Row', [{'uid': uid(), 'type': 'icon', 'name': n, 'icon': n, 'fill': c, 'width': s, 'height': s}
                  for n, c, s in [('house', '#2563eb', 24), ('bell', '#111827', 32), ('search', '#16a34a', 20), ('settings', '#dc2626', 40)]],
          layout='horizontal', gap=16, alignItems='center')]))
case('icons-material', screen('Material', [
    frame('Row', [{'uid': uid(), 'type': 'icon', 'name': n, 'library': 'material-symbols-outlined', 'icon': n, 'fill': '#334155', 'width': 32, 'height': 32}
                  for n in ['home', 'favorite', 'star', 'delete']], layout='horizontal', gap=16)]))
case('images', screen('Images', [
    box('Cover', 'fill', 90, {'type': 'image', 'url': PNG, 'mode': 'fill'}, cornerRadius=10),
    box('Contain', 'fill', 90, {'type': 'image', 'url': PNG, 'mode': 'contain'}),
    box('Stretch', 'fill', 90, {'type': 'image', 'url': PNG, 'mode': 'stretch'})]))

# --- Tokens and themes
case('tokens-themes', screen('Themed', [
    frame('Card', [text('Title', 'Theme aware', fill='$fg', fontSize='$size.title', fontWeight='700'),
                   text('Body', 'Colours and sizes from variables', fill='$muted')],
          width='fill', layout='vertical', gap='$space', padding='$space', fill='$surface', cornerRadius='$radius')],
    fill='$bg'),
    variables={
        'bg': {'type': 'color', 'value': [{'value': '#f8fafc'}, {'value': '#020617', 'theme': {'mode': 'dark'}}]},
        'surface': {'type': 'color', 'value': [{'value': '#ffffff'}, {'value': '#1e293b', 'theme': {'mode': 'dark'}}]},
        'fg': {'type': 'color', 'value': [{'value': '#0f172a'}, {'value': '#f8fafc', 'theme': {'mode': 'dark'}}]},
        'muted': {'type': 'color', 'value': [{'value': '#64748b'}, {'value': '#94a3b8', 'theme': {'mode': 'dark'}}]},
        'space': {'type': 'number', 'value': 16}, 'radius': {'type': 'number', 'value': 12},
        'size.title': {'type': 'number', 'value': 22}},
    themes={'mode': ['light', 'dark']})

# --- Instances
button = frame('Button', [text('Label', 'Button', fill='#ffffff', fontWeight='600')], component=True, x=500, y=0,
               layout='horizontal', padding=[10, 18], cornerRadius=8, fill='#2563eb', justifyContent='center', alignItems='center')
case('instances-overrides', screen('Buttons', [
    {'uid': uid(), 'type': 'instance', 'name': 'Save', 'of': button['uid'], 'overrides': {button['children'][0]['uid']: {'content': 'Save'}}},
    {'uid': uid(), 'type': 'instance', 'name': 'Cancel', 'of': button['uid'], 'fill': '#e5e7eb',
     'overrides': {button['children'][0]['uid']: {'content': 'Cancel', 'fill': '#111827'}}},
    {'uid': uid(), 'type': 'instance', 'name': 'Wide', 'of': button['uid'], 'width': 'fill'}]), button)
card = frame('Card', [box('Swatch', 'fill', 60, '#6366f1', cornerRadius=6), text('Title', 'Card', fontWeight='600')],
             component=True, x=500, y=0, width=150, layout='vertical', gap=8, padding=10, fill='#f1f5f9', cornerRadius=10)
case('instances-nested-row', screen('Cards', [
    frame('Row', [{'uid': uid(), 'type': 'instance', 'name': 'Card %d' % i, 'of': card['uid'],
                   'overrides': {card['children'][1]['uid']: {'content': 'Card %d' % i}, card['children'][0]['uid']: {'fill': c}}}
                  for i, c in enumerate(['#6366f1', '#ec4899', '#14b8a6'])], layout='horizontal', gap=10)]), card)

# --- Opacity, blending, turns
case('opacity-blend-rotate', screen('Blend', [
    frame('Stack', [box('Base', 200, 100, '#3b82f6', x=20, y=20), box('Multiply', 120, 80, '#f59e0b', x=120, y=60, blendMode='multiply'),
                    box('Turned', 80, 40, '#10b981', x=60, y=180, rotation=20), box('Faded', 100, 50, '#ef4444', x=200, y=200, opacity=0.4)],
          width='fill', height=300, layout='none')]))
case('clip-and-scroll', screen('Clip', [
    frame('Clipped', [box('Overflow', 400, 60, '#8b5cf6')], width='fill', height=40, layout='horizontal', clip=True, fill='#ede9fe'),
    frame('Padded', [box('Inside', 'fill', 'fill', '#22d3ee')], width='fill', height=80, layout='vertical', padding=[10, 30, 20, 5], fill='#cffafe')]))

# --- Generated from a fixed seed: nested stacks with fixed, fill and hug sizes.
rng = random.Random(1729)


def random_tree(depth):
    if depth == 0 or rng.random() < 0.3:
        choice = rng.random()
        if choice < 0.45:
            return box('Leaf', rng.choice([24, 40, 64, 'fill']), rng.choice([16, 24, 40]),
                       rng.choice(['#3b82f6', '#ef4444', '#10b981', '#f59e0b', '#8b5cf6']), cornerRadius=rng.choice([0, 4, 8]))
        return text('Words', rng.choice(['Short', 'A longer label', 'Two words', 'Settings and more']),
                    fontSize=rng.choice([12, 14, 16, 20]), fontWeight=rng.choice(['400', '500', '700']))
    layout = rng.choice(['horizontal', 'vertical'])
    kids = [random_tree(depth - 1) for _ in range(rng.randint(1, 4))]
    return frame('Stack', kids, layout=layout, gap=rng.choice([0, 4, 8, 12]), padding=rng.choice([0, 4, 8, [4, 12]]),
                 justifyContent=rng.choice(['start', 'center', 'end', 'between']),
                 alignItems=rng.choice(['start', 'center', 'end', 'stretch']), width=rng.choice(['fill', 'hug', 'fill']),
                 fill=rng.choice(['#f3f4f6', '#e0f2fe', '#fef3c7']))


for i in range(5):
    case('seeded-%d' % (i + 1), screen('Seeded %d' % (i + 1), [random_tree(3), random_tree(2)], height=560))

os.makedirs(OUT, exist_ok=True)
for name, doc in cases.items():
    with open(os.path.join(OUT, name + '.json'), 'w') as f:
        json.dump(doc, f, indent=1)
        f.write('\n')
print(len(cases), 'cases')
