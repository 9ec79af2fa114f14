/*
 * Provides two read-only tools, one that lists a folder and one that returns a web page as text,
 * and registers both with the executor. Each coroutine takes its arguments from the call, lets the
 * project facade or the page reader do the work, and packs the result into an Acao. For a page the
 * address is judged first, then permission is asked, and only then is the page fetched.
 */
#include "core/ferramentas/corpos_basicos.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// An absent argument, one that is not text and one of blanks all give an empty string, so callers
// have a single case to handle.
QString argumentoTexto(const ChamadaDeFerramenta& c, const char* chave) {
    const Json* v = json::campo(c.argumentos, chave);
    return v && v->is_string() ? json::qs(*v).trimmed() : QString();
}

// Through the file facade: the project's folder (links followed), the door, the fence, and
// an SSH project's server.
QCoro::Task<Acao> listarPasta(ChamadaDeFerramenta c) {
    QString caminho = argumentoTexto(c, "caminho");
    // With no path given, the listing is of ".", and the label shows it that way too.
    if (caminho.isEmpty()) caminho = u"."_s;
    const QList<arquivos_do_projeto::ItemArquivo> itens =
        co_await arquivos_do_projeto::listar(c.zona, caminho, c.projeto, true);
    // Placed after the await, so the check runs once the listing is back and before a name goes
    // into the answer.
    ContextoDeEdicao::conferir(c.zona);
    QStringList linhas;
    // The trailing slash is what tells a folder from a file in the plain text output.
    for (const arquivos_do_projeto::ItemArquivo& i : itens)
        linhas << (i.pasta ? i.nome + QLatin1Char('/') : i.nome);
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Listou "_s) + caminho,
                   .saida = linhas.join(QLatin1Char('\n')),
                   .detalhe = c.servicos->projetos().resolver(c.zona, caminho, c.projeto, true)};
}

// A public web page as text. A refused address answers at once, without asking; every
// later failure is thrown and reported by the executor.
QCoro::Task<Acao> lerPagina(ChamadaDeFerramenta c) {
    const QString url = argumentoTexto(c, "url");
    if (const auto recusa = CercaDePagina::recusa(url))
        co_return Acao{.nome = c.ferramenta->nome,
                       .ok = false,
                       .rotulo = idioma::t(u"Endereço recusado"_s),
                       .saida = *recusa,
                       .detalhe = url};
    // Must finish before the reader starts: a refusal here throws, and nothing is fetched.
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::navegador, u"abrir a página "_s + url);
    const LeitorDePagina leitor(LeitorDePagina::userAgentPadrao());
    QString texto = co_await leitor.ler(url);
    // The label shows just the host when the address has one, and the full address otherwise.
    const QString host = QUrl(url).host();
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Leu "_s) + (host.isEmpty() ? url : host),
                   .saida = std::move(texto),
                   .detalhe = url};
}

} // namespace

namespace corpos_basicos {

void registrar(Ferramentas& executor) {
    executor.registrar(u"listar_pasta"_s, &listarPasta);
    executor.registrar(u"ler_pagina"_s, &lerPagina);
}

} // namespace corpos_basicos
