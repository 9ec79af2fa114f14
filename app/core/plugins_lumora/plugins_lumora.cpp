/*
 * Keeps the installed plugins in memory and in one JSON file, and puts their MCP servers into the
 * registry. Installing, removing and switching share one path: build a changed copy of the list,
 * write it whole with _persistir, then swap it into _itens and emit mudou. A failed write
 * therefore throws before memory changes, and listeners hear only of what is on disk. Installing
 * also has the registry to restore, so it takes its servers out again when a later step fails.
 */
#include "core/plugins_lumora/plugins_lumora.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/catalogo_no_disco.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/mcp/mcp.h"
#include "plataforma/pastas.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Uses the manifest reader's error type, so a caller of instalar handles a malformed plugin and a
// refused one alike.
[[noreturn]] void recusarPlugin(const QString& texto) {
    throw json::ErroDeFormato(texto.toStdString());
}

// A server that can't be removed is logged and the loop goes on, so the others still get their
// turn and the caller can report the reason that led here. The list is taken by value to stay
// alive across the suspensions.
QCoro::Task<> desfazerServidores(Mcp& mcp, QList<ServidorMcp> servidores) {
    for (const ServidorMcp& s : servidores) {
        try {
            co_await mcp.remover(s);
        } catch (const std::exception& e) {
            depuracao::escrever(u"[plugins] não consegui tirar o servidor "_s + s.slug() + u": "_s +
                                QString::fromUtf8(e.what()));
        }
    }
}

} // namespace

namespace plugins_lumora {

// The server arrives switched off and stays so when the plugin is switched on: definirHabilitado
// touches only the catalogue.
ServidorMcp _criarServidorMcpPadrao(const DefinicaoServidorMcp& d) {
    ServidorMcp s;
    s.nome = d.nome;
    s.slugGravado = d.slug;
    s.url = d.url;
    s.tokenNoCofre = false;
    s.referenciaLocal = false;
    s.ligado = false;
    s.exclusivo = false;
    s.permiteProjetoLocal = false;
    s.permiteProjetoRemoto = false;
    s.timeoutFerramentaSegundos = 300;
    return s;
}

} // namespace plugins_lumora

CatalogoPluginsLumora::CatalogoPluginsLumora(Mcp& mcp) : _mcp(mcp) {}

QString CatalogoPluginsLumora::arquivoParaTeste() const {
    return pastas::noSuporte(u"plugins/catalogo.json"_s);
}

QCoro::Task<> CatalogoPluginsLumora::carregar() {
    _itens.clear();
    const QString caminho = arquivoParaTeste();
    // The error's text is kept because C++ doesn't allow co_await inside a catch block; the copy
    // is made after it.
    std::optional<QString> ilegivel;
    try {
        // `importado` is false because this is the catalogue's own file; with true, plugins would
        // come back switched off at each load.
        auto lidos = catalogo_no_disco::ler<ManifestoPluginLumora>(
            caminho, {plugins_lumora::kEsquema, "plugins", u"plugins"_s, u"Plugin"_s},
            [](const Json& item) { return ManifestoPluginLumora::fromJson(item, false); },
            [](const ManifestoPluginLumora& m) { return m.id; });
        if (!lidos) co_return;
        _itens = std::move(*lidos);
    } catch (const std::exception& e) {
        ilegivel = QString::fromUtf8(e.what());
    }
    if (ilegivel) co_await catalogo_no_disco::guardarIlegivel(caminho, u"[plugins]"_s, *ilegivel);
    Q_EMIT mudou();
}

QCoro::Task<ManifestoPluginLumora> CatalogoPluginsLumora::instalar(ManifestoPluginLumora manifesto,
                                                                   ValidadorPluginLumora::Disponiveis disponiveis,
                                                                   QSet<QString> permissoes) {
    // Switched off before anything else, so the stored and the returned manifest are off whatever
    // the caller passed. Up to the first co_await the checks only read, and a refusal there leaves
    // registry and catalogue untouched.
    const ManifestoPluginLumora m = manifesto.copiarCom(false);
    const ResultadoValidacaoPlugin r = ValidadorPluginLumora::validar(m, disponiveis, permissoes);
    if (!r.valido()) recusarPlugin(r.problemas.join(u' '));
    for (const ManifestoPluginLumora& i : std::as_const(_itens))
        if (i.id == m.id) throw ErroDeEstado(u"Plugin já instalado: "_s + m.id + u"."_s);

    Mcp& mcp = _mcp;
    // A plugin never takes over a server the person configured: conversations may have it
    // pinned, and its address and token are theirs.
    for (const DefinicaoServidorMcp& d : m.mcpServidores)
        if (mcp.porSlug(d.slug))
            recusarPlugin(u"Não instalei "_s + m.nome + u": o servidor "_s + d.slug +
                          u" foi recusado (já existe um servidor MCP com este identificador)."_s);
    // All or nothing: a refused server takes the ones added before it away again, and so does
    // a failed write of the catalogue.
    QList<ServidorMcp> adicionados;
    std::optional<QString> recusa;
    QString recusado;
    // With servers a, b and c where b is refused, adicionados holds only a: that one is taken out
    // again and c is never tried.
    for (const DefinicaoServidorMcp& d : m.mcpServidores) {
        const ServidorMcp servidor = plugins_lumora::_criarServidorMcpPadrao(d);
        std::optional<QString> erro = co_await mcp.adicionar(servidor);
        if (erro) {
            recusa = std::move(erro);
            recusado = d.slug;
            break;
        }
        adicionados << servidor;
    }
    if (recusa) {
        co_await desfazerServidores(mcp, adicionados);
        recusarPlugin(u"Não instalei "_s + m.nome + u": o servidor "_s + recusado + u" foi recusado ("_s + *recusa +
                      u")."_s);
    }
    QList<ManifestoPluginLumora> novos = _itens;
    novos << m;
    // Held until after the catch block, since the undoing needs co_await; the caller then gets the
    // original exception.
    std::exception_ptr falhaDaGravacao;
    try {
        co_await _persistir(novos);
    } catch (...) {
        falhaDaGravacao = std::current_exception();
    }
    if (falhaDaGravacao) {
        co_await desfazerServidores(mcp, adicionados);
        std::rethrow_exception(falhaDaGravacao);
    }
    _itens = std::move(novos);
    Q_EMIT mudou();
    co_return m;
}

// An unknown id ends quietly, with no write and no signal, whereas definirHabilitado throws for
// one.
QCoro::Task<> CatalogoPluginsLumora::remover(QString id) {
    QList<ManifestoPluginLumora> novos = _itens;
    if (novos.removeIf([&](const ManifestoPluginLumora& m) { return m.id == id; }) == 0) co_return;
    co_await _persistir(novos);
    _itens = std::move(novos);
    Q_EMIT mudou();
}

QCoro::Task<> CatalogoPluginsLumora::definirHabilitado(QString id, bool habilitado,
                                                       ValidadorPluginLumora::Disponiveis disponiveis,
                                                       QSet<QString> permissoes) {
    qsizetype onde = -1;
    for (qsizetype i = 0; i < _itens.size(); ++i)
        if (_itens[i].id == id) onde = i;
    if (onde < 0) throw ErroDeEstado(u"Plugin não encontrado: "_s + id + u"."_s);
    // Only switching on is validated: a plugin whose components have since gone can still be
    // switched off.
    if (habilitado) {
        const ResultadoValidacaoPlugin r = ValidadorPluginLumora::validar(_itens[onde], disponiveis, permissoes);
        if (!r.valido()) throw ErroDeEstado(r.problemas.join(u' '));
    }
    QList<ManifestoPluginLumora> novos = _itens;
    novos[onde] = novos[onde].copiarCom(habilitado);
    co_await _persistir(novos);
    _itens = std::move(novos);
    Q_EMIT mudou();
}

// Writes the list it is given and leaves _itens alone; the caller swaps it in once this returns.
QCoro::Task<> CatalogoPluginsLumora::_persistir(QList<ManifestoPluginLumora> itens) {
    Json lista = Json::array();
    for (const ManifestoPluginLumora& m : itens)
        lista.push_back(m.toJson());
    Json raiz = Json::object();
    raiz["schema"] = plugins_lumora::kEsquema;
    raiz["plugins"] = std::move(lista);
    const QString caminho = arquivoParaTeste();
    // Cuts the file name off: ".../plugins/catalogo.json" gives ".../plugins". The folder is made
    // private before the file goes into it.
    pastas::tornarPrivada(caminho.left(caminho.lastIndexOf(u'/')));
    co_await ArquivoAtomico::gravarTexto(caminho, QString::fromUtf8(json::bytes(raiz)));
}
