-- Makes one form of korvelan's reference (docs/korvelan.md): the form is the
-- metadata field "form" (doc, man or windows). A block
--   <!-- for: FORMS -->
-- keeps the blocks after it only in the forms it names, up to the next one;
-- "for: all" keeps them in every form. In plain text a code span is set in
-- double quotes, but for a definition's term. For the manual page, a code block is
-- written as roff with no-fill and the code spans in bold, so that the page
-- uses only what man, groff and mandoc all know.
local form

local function keep_for(text)
  local list = text:match('^<!%-%-%s*for:%s*(.-)%s*%-%->%s*$')
  if not list then return nil end
  for name in list:gmatch('%S+') do
    if name == 'all' or name == form then return true end
  end
  return false
end

local function roff_line(line)
  line = line:gsub('\\', '\\e'):gsub('%-', '\\-')
  if line:match("^[.']") then line = '\\&' .. line end
  return line
end

function Pandoc(doc)
  form = pandoc.utils.stringify(doc.meta.form or 'doc')
  local kept, keeping = {}, true
  for _, block in ipairs(doc.blocks) do
    local html = block.t == 'RawBlock' and block.format == 'html'
    local switch = html and keep_for(block.text)
    if switch ~= nil and html then
      keeping = switch
    elseif html then
      -- a comment for the source's editors only
    elseif keeping then
      table.insert(kept, block)
    end
  end
  doc.blocks = kept
  if form ~= 'man' then
    -- Plain text: the terms of a definition list (the messages) stand as
    -- they are; any other code span is set in double quotes.
    doc = doc:walk {
      DefinitionList = function(list)
        for _, item in ipairs(list.content) do
          item[1] = item[1]:walk { Code = function(code) return pandoc.Str(code.text) end }
        end
        return list
      end,
    }
    doc = doc:walk { Code = function(code) return pandoc.Str('"' .. code.text .. '"') end }
  end
  if form == 'man' then
    doc = doc:walk {
      Code = function(code) return pandoc.Strong { pandoc.Str(code.text) } end,
      CodeBlock = function(block)
        local lines = {}
        for line in (block.text .. '\n'):gmatch('(.-)\n') do
          table.insert(lines, roff_line(line))
        end
        return pandoc.RawBlock('man', '.IP\n.nf\n' .. table.concat(lines, '\n') .. '\n.fi')
      end,
    }
  end
  return doc
end
