#pragma once

// The account server's MCP events and scheduled reports, for the signed-in account: every
// call runs in one account session (captured at its start, checked before and after every
// request, so an answer for the previous account is never applied to a new one) and talks
// through one shared HTTP client, dropped by `esquecer` when the account's session ends.
// Subscribing is two-sided: the account's subscription, then the MCP server's own through its
// event tools, undone on either side when a later step fails.

#include "core/base/json.h"
#include "core/mcp/mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/portas/contexto_da_conta_api.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <functional>
#include <optional>

class QNetworkAccessManager;

class McpEventosApi {
public:
    // One account snapshot for one user action.
    struct Sessao {
        ContextoDaContaApi::Captura captura;
        qint64 geracao = 0;
    };

    static QCoro::Task<Json> pedir(QString metodo, QString caminho, std::optional<Json> corpo,
                                   std::optional<QMap<QString, QString>> query);
    static QCoro::Task<Json> pedir(QString metodo, QString caminho) {
        return pedir(std::move(metodo), std::move(caminho), std::nullopt, std::nullopt);
    }
    static QCoro::Task<Json> pedir(QString metodo, QString caminho, Json corpo) {
        return pedir(std::move(metodo), std::move(caminho), std::optional<Json>(std::move(corpo)), std::nullopt);
    }

    static QCoro::Task<PreferenciasDeEventos> preferencias(QString slug);
    static QCoro::Task<> salvarPreferencias(QString slug, PreferenciasDeEventos preferencias);
    static QCoro::Task<QList<AssinaturaDeEventos>> listarAssinaturas();
    static QCoro::Task<QList<TipoDeEventoMcp>> tipos(Mcp* registro, ServidorMcp servidor);
    static QCoro::Task<AssinaturaDeEventos> ligarNotificacoes(Mcp* registro, ServidorMcp servidor, QStringList tipos);
    static QCoro::Task<> desligarNotificacoes(Mcp* registro, ServidorMcp servidor, AssinaturaDeEventos assinatura);
    static QCoro::Task<Json> assinar(QString slug, QStringList tipos, QString urlDoServidor);
    static QCoro::Task<> cancelar(QString id);

    static QCoro::Task<QList<RelatorioProgramado>> listarRelatorios();
    static QCoro::Task<RelatorioProgramado> criarRelatorio(AgendaDeRelatorio agenda, QString fuso, QString urlDoServidor,
                                                           QString nome, QString pedido, QString slug);
    static QCoro::Task<> editarRelatorio(QString id, AgendaDeRelatorio agenda, QString fuso, QString nome,
                                         QString pedido);
    static QCoro::Task<> pausarRelatorio(QString id);
    static QCoro::Task<> retomarRelatorio(QString id);
    static QCoro::Task<> removerRelatorio(QString id);

    // "https://" + host + (port unless the default) + path; empty for anything else.
    static QString urlPublicaDoMcp(const QString& url);

    // Every session taken before fails its next check; the shared client is closed.
    static void esquecer();

    // The signed-in account's base URL and key; none when not signed in, the key is empty
    // or the account changed while the key was read.
    struct Credencial {
        QString baseUrl;
        QString chave;
    };
    static QCoro::Task<std::optional<Credencial>> credencial();

    // The tool runner (the registry's own unless a test puts another).
    using Executor = std::function<QCoro::Task<ResultadoMcp>(Mcp*, QString nome, Json argumentos)>;
    static Executor& executor();
    // The remote-id store a test puts in place of the registry's settings store: read, write
    // (false: not written), remove. Empty functions leave the settings store's.
    struct GuardaRemota {
        std::function<std::optional<QString>(const QString&)> ler;
        std::function<QCoro::Task<bool>(QString, QString)> gravar;
        std::function<QCoro::Task<bool>(QString)> remover;
    };
    static GuardaRemota& guarda();
    // The device's zone sent with the quiet hours (mcp_eventos_fuso unless a test puts another).
    static std::function<QString()>& fusoDoAparelho();

private:
    static QString _relatorio(const QString& id);

    // Where the server's own subscription id is kept, per account and account subscription.
    static QString _chaveRemota(const Sessao& sessao, const QString& idDaAssinatura);
    // The server's own subscription id under that key: the test's store when one is put, else
    // the registry's settings store.
    static std::optional<QString> _lerIdRemoto(Mcp* registro, const QString& chave);
    static QCoro::Task<bool> _gravarIdRemoto(Mcp* registro, QString chave, QString id);
    static QCoro::Task<bool> _removerIdRemoto(Mcp* registro, QString chave);

    // Inside a session.
    static Sessao _capturar();
    static void _conferir(const Sessao& sessao);

    static QCoro::Task<Json> _pedir(Sessao sessao, QString metodo, QString caminho, std::optional<Json> corpo,
                                    std::optional<QMap<QString, QString>> query);

    template <class T>
    static QList<T> _lista(const Json& resposta, const char* chave, const std::function<T(const Json&)>& ler);
};
