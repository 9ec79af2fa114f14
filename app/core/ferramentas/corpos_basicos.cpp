#include "core/ferramentas/corpos_basicos.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString argumentoTexto(const ChamadaDeFerramenta& c, const char* chave) {
    const Json* v = json::campo(c.argumentos, chave);
    return v && v->is_string() ? json::qs(*v).trimmed() : QString();
}

// The absolute path of `relativo` inside the project folder; none when it leaves it
// (through "..", an absolute path elsewhere or a symbolic link).
std::optional<QString> dentroDoProjeto(const Projeto& projeto, const QString& relativo) {
    const QString raiz = QFileInfo(projeto.caminho).canonicalFilePath();
    if (raiz.isEmpty()) return std::nullopt;
    const QString bruto = QDir::isAbsolutePath(relativo) ? relativo : QDir(raiz).filePath(relativo);
    const QString limpo = QDir::cleanPath(bruto);
    const QFileInfo info(limpo);
    const QString real = info.exists() ? info.canonicalFilePath() : limpo;
    if (real != raiz && !real.startsWith(raiz + QLatin1Char('/'))) return std::nullopt;
    return real;
}

// The local project of a file call; other places are read by their own bodies.
const Projeto& projetoLocal(const ChamadaDeFerramenta& c) {
    if (!c.projeto || c.projeto->remoto() || c.projeto->naRede())
        throw ErroDeEstado(u"Esta conversa não tem um projeto local para esta ferramenta."_s);
    return *c.projeto;
}

QCoro::Task<Acao> listarPasta(ChamadaDeFerramenta c) {
    const Projeto projeto = projetoLocal(c);
    QString caminho = argumentoTexto(c, "caminho");
    if (caminho.isEmpty()) caminho = u"."_s;
    const auto alvo = dentroDoProjeto(projeto, caminho);
    if (!alvo) throw ErroDeEstado(u"O caminho precisa ficar dentro da pasta do projeto."_s);
    co_await Permissoes::instance().exigir(c.zona, Capacidade::arquivos, *alvo);
    ContextoDeEdicao::conferir(c.zona);
    const QDir pasta(*alvo);
    if (!pasta.exists()) throw ErroDeEstado(u"Pasta não encontrada: "_s + caminho);
    QStringList linhas;
    const auto itens = pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                           QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& i : itens)
        linhas << (i.isDir() ? i.fileName() + QLatin1Char('/') : i.fileName());
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Listou "_s) + caminho,
                   .saida = linhas.join(QLatin1Char('\n')),
                   .detalhe = *alvo};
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
    co_await Permissoes::instance().exigir(c.zona, Capacidade::navegador, u"abrir a página "_s + url);
    const LeitorDePagina leitor(LeitorDePagina::userAgentPadrao());
    QString texto = co_await leitor.ler(url);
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
