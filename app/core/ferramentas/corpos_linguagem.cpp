/*
 * Answers questions about code by asking the file's language server, and applies a rename across
 * files. Each tool gets its folder and file from alvoDe, which refuses projects that are not
 * local, then awaits the server and wraps the reply in an Acao. Definitions, descriptions and
 * calls are summarised by ResumoLsp, while cru hands back the reply as JSON. renomear goes
 * further: it writes the server's edits one file at a time, with the turn's checkpoint around each
 * write.
 */
#include "core/ferramentas/corpos_linguagem.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/lsp/lsp.h"
#include "core/lsp/lsp_resumo.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/formato_texto.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace {

namespace arquivos = arquivos_do_projeto;

// The working folder and the file as the call named it, trimmed but not resolved.
struct Alvo {
    QString raiz;
    QString caminho;
};

// Called first by each tool, so a refusal comes before the server is asked anything. The project
// is judged before the path: a call wrong in both hears about the project.
Alvo alvoDe(const ChamadaDeFerramenta& c) {
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto) projeto = c.servicos->projetos().atual();
    if (!projeto || projeto->remoto() || projeto->naRede())
        throw ErroDeEstado(
            idioma::t(u"A análise de linguagem precisa de um projeto local neste computador. Em "
                      u"projeto remoto, use o LSP do Desk/remote pareado."_s));
    // Asked for with the call's zone instead of being read from the project's own path. The
    // summaries receive this same root along with the reply.
    const QString raiz = c.servicos->projetos().pastaDeTrabalhoDe(c.zona, projeto);
    const QString caminho = ferramentas::textoOpcional(c.argumentos, "caminho").trimmed();
    if (caminho.isEmpty())
        throw json::ErroDeFormato(idioma::t(u"Informe o arquivo do projeto."_s).toStdString());
    return Alvo{raiz, caminho};
}

// The value passes through inteiroPositivo and is then narrowed to int for the server calls.
int posicao(const ChamadaDeFerramenta& c, const char* chave, const QString& nome) {
    return int(ferramentas::inteiroPositivo(json::campo(c.argumentos, chave), nome));
}

// The success flag is fixed at true: a reply that found nothing is still a finished call, worded
// by the summary, and failures travel as exceptions.
QCoro::Task<Acao> definicao(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const ResultadoLsp r = co_await c.servicos->lsp().definicao(a.raiz, a.caminho, linha, coluna);
    co_return ferramentas::acaoDe(c, true,
                                  idioma::t(u"Achou definição em %1"_s).arg(ferramentas::_base(a.caminho)),
                                  ResumoLsp::definicao(r.dados, a.raiz, r.servidor), r.servidor);
}

QCoro::Task<Acao> descricao(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const ResultadoLsp r = co_await c.servicos->lsp().hover(a.raiz, a.caminho, linha, coluna);
    co_return ferramentas::acaoDe(c, true,
                                  idioma::t(u"Leu descrição em %1"_s).arg(ferramentas::_base(a.caminho)),
                                  ResumoLsp::descricao(r.dados, r.servidor), r.servidor);
}

QCoro::Task<Acao> chamadas(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const QString direcao = ferramentas::textoOpcional(c.argumentos, "direcao");
    // Each direction is on unless the other one was named exactly. "entrada" gives incoming calls
    // only, "saida" outgoing only, and an absent or unknown value, even "Saida", gives both.
    const bool entrada = direcao != u"saida";
    const bool saida = direcao != u"entrada";
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const ResultadoLsp r =
        co_await c.servicos->lsp().chamadas(a.raiz, a.caminho, linha, coluna, entrada, saida);
    co_return ferramentas::acaoDe(c, true,
                                  idioma::t(u"Mapeou chamadas em %1"_s).arg(ferramentas::_base(a.caminho)),
                                  ResumoLsp::chamadas(r.dados, a.raiz, r.servidor), r.servidor);
}

// qual is a reference to a temporary made by the lambdas in registrar, and the coroutine keeps no
// copy of it. It may be read only before the first co_await, as the comparisons below do.
QCoro::Task<Acao> cru(ChamadaDeFerramenta c, const QString& qual) {
    const Alvo a = alvoDe(c);
    const QString nome = ferramentas::_base(a.caminho);
    ResultadoLsp r;
    QString rotulo;
    if (qual == u"diagnosticos") {
        r = co_await c.servicos->lsp().diagnosticar(a.raiz, a.caminho);
        rotulo = idioma::t(u"Diagnosticou %1"_s).arg(nome);
    } else if (qual == u"simbolos") {
        r = co_await c.servicos->lsp().simbolos(a.raiz, a.caminho);
        rotulo = idioma::t(u"Leu símbolos de %1"_s).arg(nome);
    } else {
        // References are the one question here that needs a position, so the other two do not
        // demand linha and coluna.
        const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
        r = co_await c.servicos->lsp().referencias(a.raiz, a.caminho, linha, coluna);
        rotulo = idioma::t(u"Encontrou referências em %1"_s).arg(nome);
    }
    co_return ferramentas::acaoDe(c, true, rotulo, json::texto(r.toJson()), r.servidor);
}

// The server returns all the edits before the first write, so a failure there leaves every file as
// it was. A failure inside the loop stops it with the earlier files already written and recorded.
QCoro::Task<Acao> renomear(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const QString novo = ferramentas::textoOpcional(c.argumentos, "novo_nome").trimmed();
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const std::vector<EdicaoLsp> edicoes =
        co_await c.servicos->lsp().prepararRenomeacao(a.raiz, a.caminho, linha, coluna, novo);
    if (edicoes.empty())
        throw ErroDeEstado(idioma::t(u"O servidor da linguagem não encontrou referências para renomear."_s));
    // Each file is written as a write made by the AI, in the file's own format (its byte-order
    // mark and line breaks): the fence checks its real path and the turn's checkpoint keeps its
    // earlier content.
    QStringList escritos;
    int adicionadas = 0, removidas = 0;
    for (const EdicaoLsp& e : edicoes) {
        // The checkpoint gets this resolved path both before and after the write, so the two
        // records match; gravar itself takes the path as the edit gave it.
        const QString resolvido = c.servicos->projetos().resolver(c.zona, e.caminho, c.projeto, true);
        // The hooks fill these two while gravar runs, after opcoes has been moved into it; shared
        // ownership lets the values be read here afterwards. preparado starts as the edit's own
        // text, so it holds something usable even if its hook is not called.
        auto anterior = std::make_shared<QString>();
        auto preparado = std::make_shared<QString>(e.conteudo);
        arquivos::OpcoesDeGravacaoDoProjeto opcoes;
        opcoes.porIA = true;
        opcoes.adaptarFormato = true;
        opcoes.aoPrepararTexto = [preparado](QString t) { *preparado = std::move(t); };
        const auto guardarAntes = c.guardarAntes;
        // The decoded text serves the line count, with a new file counting as empty. The
        // checkpoint gets the raw bytes, so undoing does not depend on the decoding.
        opcoes.antesDeGravar = [anterior, guardarAntes, resolvido](bool existia,
                                                                   QByteArray antes) -> QCoro::Task<> {
            *anterior = existia ? formato_texto::decodificarTextoComBom(antes) : QString();
            co_await guardarAntes(resolvido, existia, antes);
        };
        co_await arquivos::gravar(c.zona, e.caminho, e.conteudo, c.projeto, std::move(opcoes));
        // Taken from the prepared text, not from the edit, so the record has the line breaks and
        // mark the file was given.
        const QByteArray gravados = preparado->toUtf8();
        co_await c.guardarDepois(resolvido, gravados);
        std::optional<Projeto> projeto = c.projeto;
        // Comes after the write: if invalidated earlier, the file could be indexed again with its
        // old text during the awaits.
        c.servicos->inteligenciaProjeto().invalidar(projeto, e.caminho);
        const auto [mais, menos] = ferramentas::contarLinhas(*anterior, *preparado);
        adicionadas += mais;
        removidas += menos;
        escritos << e.caminho;
    }
    const QString quantos = QString::number(escritos.size());
    // Filled by hand to carry the totals and the list of files. Two files with +3 -3 and +1 -1 are
    // reported as (+4 -4).
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Renomeou %1 em %2 arquivo(s)"_s).arg(novo, quantos),
                   .saida = idioma::t(u"Renomeação semântica aplicada em %1 arquivo(s) (+%2 -%3)."_s)
                                .arg(quantos, QString::number(adicionadas), QString::number(removidas)),
                   .detalhe = escritos.join(u'\n'),
                   .adicionadas = adicionadas,
                   .removidas = removidas};
}

} // namespace

namespace corpos_linguagem {

void registrar(Ferramentas& executor) {
    executor.registrar(u"linguagem_definicao"_s, definicao);
    executor.registrar(u"linguagem_descricao"_s, descricao);
    executor.registrar(u"linguagem_chamadas"_s, chamadas);
    // The lambda fixes the second argument, since registered tools take only the call; the call is
    // moved into cru, whose frame then holds it.
    executor.registrar(u"linguagem_diagnosticar"_s,
                       [](ChamadaDeFerramenta c) { return cru(std::move(c), u"diagnosticos"_s); });
    executor.registrar(u"linguagem_simbolos"_s, [](ChamadaDeFerramenta c) { return cru(std::move(c), u"simbolos"_s); });
    executor.registrar(u"linguagem_referencias"_s,
                       [](ChamadaDeFerramenta c) { return cru(std::move(c), u"referencias"_s); });
    executor.registrar(u"linguagem_renomear"_s, renomear);
}

} // namespace corpos_linguagem
