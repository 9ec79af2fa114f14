// Small services that tie other parts to the signed-in account and the machine: the
// house MCP server, the house web search, the hook executors and the network probe
// target.

#include "core/registros/uso_do_contexto.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/base/erros.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/mcp/mcp.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_http.h"
#include "core/registros/presets.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QUrl>
#include <cmath>

namespace app_state {

std::optional<std::pair<QString, int>> destinoDaSondaDeRede(const QString& endereco) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString esquema = url.scheme().toLower();
    if (esquema != u"http" && esquema != u"https") return std::nullopt;
    return std::pair<QString, int>{url.host(), url.port(esquema == u"https" ? 443 : 80)};
}

} // namespace app_state

namespace {

constexpr int kTempoDaFerramentaDaCasaSeg = 300;

// The account service's AI host, path "/mcp/casa".
QString enderecoMcpDaCasa() {
    return QStringLiteral("https://api.") + presets::dominioDaCasa() + QStringLiteral("/mcp/casa");
}

QCoro::Task<> hookDeNotificacao(HookLumora hook, EventoLumora evento) {
    const QString titulo = hook.configuracao.value(QStringLiteral("titulo")).trimmed();
    QString texto = hook.configuracao.value(QStringLiteral("texto")).trimmed();
    if (texto.isEmpty()) texto = eventos_lumora::nomeDe(evento.tipo);
    // Named first (see core/base/gcc12.h).
    const QString tituloMostrado = titulo.isEmpty() ? QStringLiteral("Lumora") : titulo;
    co_await servicos::notificacoes().avisar(texto, tituloMostrado);
}

// A background command task of the event's conversation, through the same command check
// as any command the AI starts; the run is done once the task has started.
QCoro::Task<> hookDeComando(HookLumora hook, EventoLumora evento) {
    const QString comando = hook.configuracao.value(QStringLiteral("comando")).trimmed();
    if (comando.isEmpty()) co_return;
    Zona zona;
    if (!evento.conversaId.isEmpty()) zona = zona.comConversa(evento.conversaId);
    const QString titulo = QStringLiteral("Hook ") + hook.id;
    co_await servicos::tarefas().iniciar(std::move(zona), comando, evento.conversaId, titulo);
}

QCoro::Task<> hookHttp(HookLumora hook, EventoLumora evento) {
    const QUrl url(hook.configuracao.value(QStringLiteral("url")).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.isRelative())
        throw ErroDeArgumento(QStringLiteral("endereço inválido do hook ") + hook.id);
    const QString detalhe = QStringLiteral("hook ") + hook.id + QStringLiteral(" -> ") + url.host();
    co_await servicos::permissoes().exigir(Zona{}, Capacidade::redeExterna, detalhe);
    transport::PedidoHttp pedido(url, "POST");
    pedido.requisicao.setRawHeader("content-type", "application/json");
    pedido.corpo = json::bytes(evento.toJson());
    auto cliente = transport::newClient();
    auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    const int status = resposta->status();
    if (status >= 400) throw std::runtime_error("HTTP " + std::to_string(status));
}

QString primeiroTexto(const Json& o, std::initializer_list<const char*> chaves) {
    for (const char* chave : chaves)
        if (const Json* v = json::campo(o, chave)) return json::formaDeTexto(*v).trimmed();
    return QString();
}

} // namespace

QCoro::Task<QList<ResultadoPesquisa>> SessaoDaConta::pesquisarInternetNaCasa(QString consulta, int limite) {
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil || !_conta)
        throw FalhaPesquisa(
            idioma::t(QStringLiteral("Entre na conta Lumora para usar a pesquisa automática da casa.")));
    QString chave;
    try {
        chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
    } catch (const CofreIndisponivel&) {
        throw FalhaPesquisa(falha_de_sync::fraseDoCofreQueNaoRespondeu());
    }
    if (chave.isEmpty())
        throw FalhaPesquisa(idioma::t(QStringLiteral("A conta Lumora precisa ser reconectada.")));
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    const QList<Json> achados = co_await cliente.pesquisarInternet(consulta, limite);
    QList<ResultadoPesquisa> resultados;
    for (const Json& o : achados) {
        ResultadoPesquisa r;
        r.url = primeiroTexto(o, {"link", "url"});
        if (r.url.isEmpty()) continue;
        r.titulo = primeiroTexto(o, {"title", "titulo"});
        if (r.titulo.isEmpty() && !json::campo(o, "title") && !json::campo(o, "titulo")) r.titulo = r.url;
        r.trecho = primeiroTexto(o, {"snippet", "trecho"});
        const QUrl endereco(r.url, QUrl::StrictMode);
        r.fonte =
            endereco.isValid() && !endereco.host().isEmpty() ? endereco.host() : QStringLiteral("Lumora");
        resultados.append(r);
    }
    co_return resultados;
}

QCoro::Task<> SessaoDaConta::ligarServidorDaCasa(bool forcarCatalogo) {
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil || !_conta) co_return;
    Mcp& mcp = servicos::mcp();
    std::optional<ServidorMcp> existente;
    for (const ServidorMcp& s : mcp.servidores())
        if (s.slug() == Mcp::kSlugDaCasa) {
            existente = s;
            break;
        }
    if (existente) {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        if (existente->token == chave) {
            if (!existente->ligado)
                co_await mcp.alternar(*existente, true);
            else if (forcarCatalogo)
                co_await mcp.conectar(*existente);
            co_return;
        }
        // Another key: the entry of the previous sign-in goes.
        co_await mcp.remover(*existente);
    }
    if (!co_await servicos::store().setCasaJaOferecida())
        throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar as preferências.")));
    ServidorMcp casa;
    casa.nome = QStringLiteral("Lumora Casa");
    casa.url = enderecoMcpDaCasa();
    casa.token = co_await _anfitriao.chaveDoPerfil(perfil->id);
    casa.tokenNoCofre = false;
    casa.ligado = true;
    casa.exclusivo = false;
    casa.permiteProjetoLocal = false;
    casa.permiteProjetoRemoto = false;
    casa.timeoutFerramentaSegundos = kTempoDaFerramentaDaCasaSeg;
    if (const auto erro = co_await mcp.adicionar(casa)) throw ErroDeEstado(*erro);
}

void SessaoDaConta::registrarExecutoresDeHook() {
    EventosLumora& bus = servicos::eventosLumora();
    bus.registrarExecutor(TipoAcaoHookLumora::notificacao, hookDeNotificacao);
    bus.registrarExecutor(TipoAcaoHookLumora::shell, hookDeComando);
    bus.registrarExecutor(TipoAcaoHookLumora::http, hookHttp);
}
