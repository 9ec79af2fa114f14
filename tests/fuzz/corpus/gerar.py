#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs (small valid and broken files of each kind) into
corpus/<target>/. Run again after changing it; the files it writes are kept in the tree."""
import io
import json
import os
import zipfile
import zlib

AQUI = os.path.dirname(os.path.abspath(__file__))


def gravar(alvo, nome, dados):
    pasta = os.path.join(AQUI, alvo)
    os.makedirs(pasta, exist_ok=True)
    if isinstance(dados, str):
        dados = dados.encode()
    with open(os.path.join(pasta, nome), "wb") as f:
        f.write(dados)


def pdf(objetos, cabecalho=b"%PDF-1.4\n"):
    """A PDF of the numbered objects (bytes each), with a cross-reference table."""
    saida = bytearray(cabecalho)
    posicoes = []
    for i, corpo in enumerate(objetos, 1):
        posicoes.append(len(saida))
        saida += b"%d 0 obj\n" % i + corpo + b"\nendobj\n"
    xref = len(saida)
    saida += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objetos) + 1)
    for p in posicoes:
        saida += b"%010d 00000 n \n" % p
    saida += b"trailer << /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objetos) + 1, xref)
    return bytes(saida)


def fluxo(dicionario, dados):
    return b"<< " + dicionario + b" /Length %d >>\nstream\n" % len(dados) + dados + b"\nendstream"


PAGINA = [b"<< /Type /Catalog /Pages 2 0 R >>",
          b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"]
CONTEUDO = b"BT /F1 12 Tf 72 712 Td (Hello, World) Tj 0 -14 Td [(Second) -200 (line)] TJ ET"


def pdfs():
    simples = pdf(PAGINA + [fluxo(b"", CONTEUDO), b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])
    gravar("pdf_texto", "simples.pdf", simples)
    comprimido = pdf(PAGINA + [fluxo(b"/Filter /FlateDecode", zlib.compress(CONTEUDO)),
                               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])
    gravar("pdf_texto", "comprimido.pdf", comprimido)
    cmap = (b"/CIDInit /ProcSet findresource begin begincmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            b"2 beginbfchar <0001> <0048> <0002> <0069> endbfchar\n"
            b"1 beginbfrange <0010> <0020> <0041> endbfrange\n"
            b"1 beginbfrange <0030> <0032> [<0061> <0062> <0063>] endbfrange\nendcmap")
    mapa = pdf(PAGINA[:3] + [fluxo(b"", b"BT /F1 10 Tf 1 0 0 1 50 700 Tm <00010002> Tj <00100011> Tj ET"),
                             b"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Arial /ToUnicode 6 0 R >>",
                             fluxo(b"", cmap)])
    gravar("pdf_texto", "mapa.pdf", mapa)
    # A map whose range ends at the largest code: its walk never ended.
    laco = (b"%PDF-1.4\n1 0 obj<</Type/Font/ToUnicode 2 0 R>>endobj\n"
            b"2 0 obj<<>>stream\nbeginbfrange <FFFFFFFF> <FFFFFFFF> <0041> endbfrange\nendstream endobj\n"
            b"3 0 obj<</Resources<</Font<</F1 1 0 R>>>>>>endobj\n"
            b"4 0 obj<<>>stream\nBT /F1 9 Tf (AB) Tj ET\nendstream endobj\n")
    laco += b"%" + b"x" * (341 - len(laco)) + b"\n"
    assert len(laco) == 343
    gravar("pdf_texto", "mapa_sem_fim.pdf", laco)
    objstm = pdf(PAGINA[:3] + [fluxo(b"", CONTEUDO),
                               fluxo(b"/Type /ObjStm /N 2 /First 9", b"5 0 6 40 << /Type /Font /BaseFont /Courier >> << /Type /Font >>")])
    gravar("pdf_texto", "fluxo_de_objetos.pdf", objstm)
    gravar("pdf_texto", "cortado.pdf", simples[: len(simples) // 2])
    gravar("pdf_texto", "cabecalhos_sem_fim.pdf", b"%PDF-1.7\n" + b"1 0 obj << /Font 1 0 R /F1 1 0 R " * 40)
    gravar("pdf_texto", "protegido.pdf", simples + b"trailer << /Encrypt 9 0 R >>\n")
    gravar("previa_pdf", "simples.pdf", simples)
    gravar("previa_pdf", "unidade.pdf", pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                                            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            b"<< /Type /Page /MediaBox [-10 -10 1e5 3.5e2] /CropBox [0 0 10 10] /UserUnit 75000 >>"]))
    gravar("previa_pdf", "caixas_grandes.pdf", b"%PDF-1.4\n/MediaBox [0 0 99999999999999999999 1]\n/UserUnit -3\n/MediaBox [")


def zipar(partes):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        for nome, conteudo in partes:
            z.writestr(nome, conteudo)
    return b.getvalue()


TIPOS = '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
FOLHA = ('<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1"><v>3.5</v></c>'
         '<c r="D1" s="1"><v>45000.5</v></c></row><row r="2"><c t="inlineStr"><is><t>em linha</t></is></c>'
         '<c r="XFD2" t="s"><v>1</v></c></row></sheetData></worksheet>')
COMPARTILHADOS = '<sst><si><t>olá</t></si><si><r><t>a</t></r><r><t>b</t></r><rPh><t>x</t></rPh></si></sst>'
ESTILOS = ('<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts>'
           '<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs></styleSheet>')
LIVRO = ('<workbook xmlns:r="r"><workbookPr date1904="1"/><sheets><sheet name="Dados" sheetId="1" r:id="rId1"/>'
         '</sheets></workbook>')
RELS = ('<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
DOCUMENTO = ('<w:document xmlns:w="w"><w:body><w:p><w:pPr><w:tabs><w:tab/></w:tabs></w:pPr><w:r><w:t>linha um</w:t>'
             '<w:tab/><w:t>a</w:t><w:br/></w:r></w:p><w:p><w:r><w:t xml:space="preserve"> dois </w:t></w:r></w:p>'
             '</w:body></w:document>')
SLIDE = '<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>um</a:t></a:r></a:p><a:p><a:r><a:t>a</a:t></a:r></a:p></p:sld>'


def office():
    xlsx = zipar([("[Content_Types].xml", TIPOS), ("xl/workbook.xml", LIVRO), ("xl/_rels/workbook.xml.rels", RELS),
                  ("xl/worksheets/sheet1.xml", FOLHA), ("xl/sharedStrings.xml", COMPARTILHADOS),
                  ("xl/styles.xml", ESTILOS)])
    docx = zipar([("[Content_Types].xml", TIPOS), ("word/document.xml", DOCUMENTO)])
    pptx = zipar([("[Content_Types].xml", TIPOS), ("ppt/slides/slide1.xml", SLIDE), ("ppt/slides/slide2.xml", SLIDE)])
    # A tiny workbook whose rows all repeat one long shared string: gigabytes of text unbounded.
    longa = "<sst><si><t>" + "bomba " * 4000 + "</t></si></sst>"
    linhas = "".join('<row><c t="s"><v>0</v></c><c r="B%d" t="s"><v>0</v></c></row>' % i for i in range(20000))
    bomba = zipar([("[Content_Types].xml", TIPOS), ("xl/sharedStrings.xml", longa),
                   ("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + linhas + "</sheetData></worksheet>")])
    for alvo in ("documentos_office", "edicao_office"):
        gravar(alvo, "word.docx", b"\x00" + docx)
        gravar(alvo, "planilha.xlsx", b"\x01" + xlsx)
        gravar(alvo, "apresentacao.pptx", b"\x02" + pptx)
        gravar(alvo, "documento.xml", b"\x03" + DOCUMENTO.encode())
        gravar(alvo, "partes_da_planilha.xml",
               b"\x04" + b"\x00".join(x.encode() for x in (FOLHA, COMPARTILHADOS, ESTILOS, LIVRO, RELS)))
        gravar(alvo, "slide.xml", b"\x05" + SLIDE.encode() + b"\x00" + SLIDE.encode())
        gravar(alvo, "cortado.xlsx", b"\x01" + xlsx[: len(xlsx) * 2 // 3])
    gravar("documentos_office", "bomba.xlsx", b"\x01" + bomba)
    gravar("documentos_office", "celulas_distantes.xml",
           b"\x04<worksheet><sheetData>" + b'<row><c r="XFD1"><v> </v></c><c/><c/></row>' * 50 + b"</sheetData></worksheet>")


def notebooks():
    nb = {"cells": [{"cell_type": "markdown", "id": "a1", "metadata": {}, "source": ["# Título\n", "texto"]},
                    {"cell_type": "code", "execution_count": 1, "id": "b2", "metadata": {}, "source": "print(1)",
                     "outputs": [{"output_type": "stream", "name": "stdout", "text": ["1\n"] * 10},
                                 {"output_type": "execute_result", "data": {"text/plain": "x", "image/png": "AAAA"}},
                                 {"output_type": "error", "ename": "E", "evalue": "v", "traceback": ["\x1b[31mt"]}]}],
          "metadata": {"kernelspec": {"name": "python3"}}, "nbformat": 4, "nbformat_minor": 5}
    gravar("notebook_jupyter", "valido.ipynb", json.dumps(nb, indent=1, ensure_ascii=False) + "\n")
    gravar("notebook_jupyter", "antigo.ipynb", json.dumps({"cells": [{"cell_type": "raw", "source": 3}, 7],
                                                           "nbformat": 4, "nbformat_minor": 2}))
    gravar("notebook_jupyter", "cortado.ipynb", json.dumps(nb)[:200])
    gravar("notebook_jupyter", "fundo.ipynb", '{"cells": [' + "[" * 300 + "]" * 300 + '], "nbformat": 4}')


def fluxos():
    anthropic = "\n".join("data: " + json.dumps(e) for e in [
        {"type": "message_start", "message": {"usage": {"input_tokens": 3}}},
        {"type": "content_block_start", "index": 0, "content_block": {"type": "thinking"}},
        {"type": "content_block_delta", "index": 0, "delta": {"type": "thinking_delta", "thinking": "hm"}},
        {"type": "content_block_start", "index": 1, "content_block": {"type": "text"}},
        {"type": "content_block_delta", "index": 1, "delta": {"type": "text_delta", "text": "olá"}},
        {"type": "content_block_start", "index": 2, "content_block": {"type": "tool_use", "id": "t1", "name": "ler"}},
        {"type": "content_block_delta", "index": 2, "delta": {"type": "input_json_delta", "partial_json": "{\"a\":"}},
        {"type": "content_block_delta", "index": 2, "delta": {"type": "input_json_delta", "partial_json": "1}"}},
        {"type": "message_delta", "delta": {"stop_reason": "tool_use"}, "usage": {"output_tokens": 9}},
        {"type": "message_stop"}])
    gravar("fluxo_sse", "anthropic.txt", b"\x00\x07event: x\n" + anthropic.encode() + b"\n\n")
    gravar("fluxo_sse", "anthropic_erro.txt", b"\x00\x20data: {\"type\":\"error\",\"error\":{\"message\":\"m\"}}\r\n")
    gemini = "\r\n".join("data: " + json.dumps(e) for e in [
        {"candidates": [{"content": {"parts": [{"text": "um", "thought": True}, {"text": "dois"}]}}]},
        {"candidates": [{"content": {"parts": [{"functionCall": {"name": "f", "args": {"x": [1]}}}]},
                         "finishReason": "STOP"}], "usageMetadata": {"promptTokenCount": 1}}])
    gravar("fluxo_sse", "gemini.txt", b"\x01\x05" + gemini.encode() + b"\r\n")
    openai = "\n\n".join("data: " + json.dumps(e) for e in [
        {"choices": [{"index": 0, "delta": {"role": "assistant", "content": "oi", "reasoning_content": "r"}}]},
        {"choices": [{"index": 0, "delta": {"tool_calls": [{"index": 0, "id": "c1", "function": {"name": "g", "arguments": "{\"q\""}}]}}]},
        {"choices": [{"index": 0, "delta": {"tool_calls": [{"index": 0, "function": {"arguments": ":2}"}}]}, "finish_reason": "tool_calls"}]},
        {"usage": {"prompt_tokens": 1, "completion_tokens": 2}}]) + "\n\ndata: [DONE]\n\n"
    gravar("fluxo_sse", "openai.txt", b"\x02\x03" + openai.encode())
    gravar("fluxo_sse", "casa.txt", b"\x03\x40" + openai.encode() + b": comentario\r\rdata: {\"error\": {\"message\": \"x\"}}\n\n")
    gravar("fluxo_sse", "utf8_partido.txt", b"\x02\x01data: {\"choices\":[{\"delta\":{\"content\":\"\xc3\xa9\xe2\x82\"}}]}\n")


def mcp():
    linhas = [
        {"jsonrpc": "2.0", "id": 1, "result": {"protocolVersion": "2025-06-18", "capabilities": {"tools": {}}}},
        {"jsonrpc": "2.0", "id": 2, "result": {"content": [
            {"type": "text", "text": "olá"}, {"type": "image", "data": "iVBORw0KGgo=", "mimeType": "image/PNG"},
            {"type": "audio", "data": "AAAA", "mimeType": "audio/wav"},
            {"type": "resource", "resource": {"uri": "file:///a", "text": "t"}},
            {"type": "resource_link", "uri": "https://x", "name": "n"}], "isError": False}},
        {"jsonrpc": "2.0", "id": 3, "error": {"code": -1, "message": "falhou"}},
        {"jsonrpc": "2.0", "method": "tools/call", "id": 4, "params": {"name": "f", "arguments": {"a": ["x" * 700] * 30}}},
        {"jsonrpc": "2.0", "method": "notifications/tools/list_changed"}]
    gravar("mensagens_mcp", "sessao.jsonl", "\n".join(json.dumps(l) for l in linhas) + "\nnot json\n")
    gravar("mensagens_mcp", "fundo.jsonl", '{"id":1,"result":{"content":' + "[" * 200 + "]" * 200 + "}}\n")


def historicos():
    claude = [{"type": "user", "message": {"role": "user", "content": "oi"}, "sessionId": "s1"},
              {"type": "assistant", "message": {"role": "assistant", "content": [{"type": "text", "text": "olá"},
                                                                                 {"type": "tool_use", "name": "x"}]}},
              {"type": "summary", "summary": "t", "aiTitle": "Título"}]
    codex = [{"type": "session_meta", "payload": {"id": "abc"}},
             {"type": "response_item", "payload": {"type": "message", "role": "user", "content": [{"type": "input_text", "text": "pergunta"}]}},
             {"type": "event_msg", "payload": {"type": "user_message", "message": "pergunta"}},
             {"type": "response_item", "payload": {"type": "message", "role": "assistant", "phase": "final",
                                                    "content": [{"type": "output_text", "text": "resposta"}]}}]
    gemini = [{"role": "user", "parts": [{"text": "a"}]}, {"role": "model", "parts": [{"text": "b"}]},
              {"type": "gemini", "content": "c"}]
    for i, linhas in enumerate((claude, codex, gemini)):
        gravar("historicos_jsonl", "fonte%d.jsonl" % i, bytes([i]) + "\n".join(json.dumps(l) for l in linhas).encode())
    gravar("historicos_jsonl", "fundo.jsonl", b"\x00" + b'{"message":{"content":' + b"[" * 150 + b"]" * 150 + b"}}")


def terminal():
    seq = (b"\x1b[1;31mvermelho\x1b[0m normal\r\n\x1b]0;titulo\x07\x1b[2J\x1b[10;5Hmeio\x1b[?1049h alt \x1b[?1049l"
           b"\x1b[38;5;200mcor\x1b[48;2;1;2;3mrgb\x1b[m\t\ttab\x1b[5A\x1b[K\x1b[3S\x1b[r\x1b[1;3r\n\n\n\n\x1b[?25l")
    gravar("terminal", "cores.txt", b"\x07\x50\x20" + seq)
    gravar("terminal", "parametros_grandes.txt", b"\x01\x05\x05\x1b[99999999;99999999H\x1b[99999999@x\x1b[99999999L\x1b[99999999M"
           b"\x1b[99999999X\x1b[99999999P\x1b[99999999b\x1bP" + b"q" * 200 + b"\x1b\\")
    gravar("terminal", "utf8.txt", b"\x03\x28\x0a" + "ação 日本語 \u0301\u200d👩‍👩‍👧 \ufffd".encode() + b"\xff\xfe\xc3" + b"\xe2\x80")
    gravar("terminal", "rolagem.txt", b"\x7f\x14\x03" + b"linha\r\n" * 400)
    # Inputs that once crashed or hung the screen: a wide character on a screen resized to one
    # column, a repeat before any character was drawn (and after a mark drawn alone), and a
    # sequence with more parameters than libvterm keeps.
    gravar("terminal", "largo_numa_coluna.txt", b"\x01\x00\x00abcd" + "👩\u200d👽".encode())
    gravar("terminal", "repeticao_sem_caractere.txt", b"\x07\x50\x20\x1b[1;31b" + b"b" * 40 +
           "x\x1b[5G\u0301\x1b[3b\x1b[b".encode())
    gravar("terminal", "parametros_demais.txt", b"\x019H\x1b[" + b";" * 40 + b"H\x1b[" + b":" * 40 + b"m")
    # An escape left open across characters past ASCII, and one with an intermediate, still
    # open a sequence on the next '['.
    gravar("terminal", "escape_aberto.txt", b"\x07\x50\x20\x1b\xec\xec\xec[1;31bok")
    gravar("terminal", "escape_com_intermediario.txt", b"\x071;\x1b'[" + b";" * 24 + b"H\x1b([2bok")


def gguf():
    """GGUF headers: a llama-shaped one with a vocabulary and a float table, a sliding-window
    one with per-layer lists, and forged counts and lengths."""
    import struct

    def texto(b):
        return struct.pack("<Q", len(b)) + b

    def par_u32(chave, v):
        return texto(chave) + struct.pack("<II", 4, v)

    def cabecalho(pares, versao=3):
        return b"GGUF" + struct.pack("<IQQ", versao, 0, len(pares)) + b"".join(pares)

    vocabulario = texto(b"tokenizer.ggml.tokens") + struct.pack("<IIQ", 9, 8, 3) + texto(b"a") + texto(b"b") + texto(b"c")
    floats = texto(b"tokenizer.ggml.scores") + struct.pack("<IIQ", 9, 6, 2) + struct.pack("<ff", 0.5, 1.5)
    gravar("gguf_cabecalho", "llama.gguf", cabecalho([
        texto(b"general.architecture") + struct.pack("<I", 8) + texto(b"llama"), vocabulario, floats,
        par_u32(b"llama.block_count", 32), par_u32(b"llama.attention.head_count", 32),
        par_u32(b"llama.attention.head_count_kv", 8), par_u32(b"llama.embedding_length", 4096),
        par_u32(b"llama.context_length", 8192)]))
    gravar("gguf_cabecalho", "janela.gguf", cabecalho([
        texto(b"general.architecture") + struct.pack("<I", 8) + texto(b"g"),
        par_u32(b"g.block_count", 6), par_u32(b"g.attention.key_length", 256),
        par_u32(b"g.attention.value_length", 256),
        texto(b"g.attention.head_count_kv") + struct.pack("<IIQ", 9, 5, 2) + struct.pack("<ii", 4, 2),
        texto(b"g.attention.sliding_window_pattern") + struct.pack("<IIQ", 9, 7, 6) + bytes([1, 1, 1, 1, 1, 0]),
        par_u32(b"g.full_attention_interval", 2)]))
    gravar("gguf_cabecalho", "contagem_enorme.gguf",
           cabecalho([texto(b"k") + struct.pack("<IIQ", 9, 8, 1 << 62)]))
    gravar("gguf_cabecalho", "texto_enorme.gguf", b"GGUF" + struct.pack("<IQQQ", 3, 0, 1, 16777217))
    gravar("gguf_cabecalho", "aninhada.gguf",
           cabecalho([texto(b"k") + struct.pack("<I", 9) + struct.pack("<IQ", 9, 1) * 8 + struct.pack("<IQ", 4, 1) + b"\0" * 4]))


def quadros_janela():
    """Request frames of a messages window: valid commands, and near misses of each rule."""
    def q(nome, valor):
        gravar("quadros_janela_mensagens", nome, valor if isinstance(valor, str) else
               json.dumps(valor, separators=(",", ":"), ensure_ascii=False))
    q("ler.json", {"argumentos": {"limite": 40}, "comando": "ler", "seq": 1, "versao": 1})
    q("pulso.json", {"argumentos": {}, "comando": "pulso", "seq": 2, "versao": 1})
    q("anexo.json", {"argumentos": {"uploadcap": "A" * 43, "indice": 0, "parte": "QUJD"},
                      "comando": "anexoParte", "seq": 3, "versao": 1})
    q("etiquetar.json", {"argumentos": {"etiquetas": ["a", "b"]}, "comando": "etiquetar", "seq": 4, "versao": 1})
    q("numeros.json", '{"versao":1,"seq":1.0,"comando":"ler","argumentos":{"limite":2.0,"x":1e21,"y":1e-7}}')
    q("chave_dupla.json", '{"a":1,"a":2}')
    q("escape_duplo.json", '{"a":1,"\\u0061":2}')
    q("fundo.json", '{"a":' + "[" * 21 + "]" * 21 + "}")
    q("texto.json", '{"t":"\\ud83d\\ude00 é \\u0000"}')


def conexao_direta():
    cabeca = b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
    gravar("conexao_direta", "pedacos.txt", b"\x03" + cabeca + b"Transfer-Encoding: chunked\r\n\r\n"
           b"7\r\ndata: a\r\n5;x=1\r\n\n\ndat\r\n0\r\nX-T: 1\r\n\r\n")
    gravar("conexao_direta", "comprimento.txt", b"\x05" + cabeca + b"Content-Length: 9, 9\r\n\r\ndata: b\n\nsobra")
    gravar("conexao_direta", "ate_fechar.txt", b"\x01HTTP/1.0 200 OK\n\ndata: c\n\n")
    gravar("conexao_direta", "provisoria.txt", b"\x02HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n")
    gravar("conexao_direta", "erro.txt", b"\x10HTTP/1.1 429 Too Many Requests\r\nContent-Length: 2\r\n\r\n{}")
    gravar("conexao_direta", "pedaco_ruim.txt", b"\x04" + cabeca + b"Transfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n")


pdfs()
office()
notebooks()
fluxos()
mcp()
historicos()
terminal()
gguf()
quadros_janela()
conexao_direta()
