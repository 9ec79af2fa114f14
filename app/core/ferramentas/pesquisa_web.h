#pragma once

// The person's own web-search servers (SearXNG, Open WebUI, Brave, Tavily): the list, the
// selection and their API keys, all written through to the settings store, and one search
// against a server with its request shapes, limits and result parsing. The reserved id
// "lumora_auto" selects the account's house search instead.

#include "core/registros/servidor_pesquisa.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class Store;
class StoreDoProcesso;

inline constexpr QLatin1String kPesquisaDaCasa("lumora_auto");

class PesquisaWeb : public QObject {
    Q_OBJECT
public:
    // Made by the root over the port of the store that keeps the servers, the selection and the
    // keys, asked at each use: a test's reset puts a new store in place of the one before.
    explicit PesquisaWeb(StoreDoProcesso& store);

    static constexpr int kLimitePadrao = 6;
    static constexpr qint64 kMaiorResposta = 2'097'152;

    // Loads the servers and the selection once.
    QCoro::Task<> carregar();
    QList<ServidorPesquisa> servidores() const { return _servidores; }
    std::optional<ServidorPesquisa> servidorAtivo() const;
    bool usaServidorPersonalizado() const { return servidorAtivo().has_value(); }
    bool usaPesquisaDaCasa() const { return !servidorAtivo(); }
    QString selecionado() const { return _selecionado; }

    QCoro::Task<> selecionar(QString id);
    // Validates and stores the server; a blank key leaves a stored key as it is.
    QCoro::Task<> salvar(ServidorPesquisa servidor, std::optional<QString> chave);
    // No default arguments on coroutines (core/base/gcc12.h): this one keeps any stored key.
    QCoro::Task<> salvar(ServidorPesquisa servidor) { return salvar(std::move(servidor), std::nullopt); }
    QCoro::Task<> remover(QString id);
    QCoro::Task<bool> possuiChave(QString id);
    // One real search ("Lumora pesquisa teste", 3 results); the server need not be saved.
    QCoro::Task<QList<ResultadoPesquisa>> testar(ServidorPesquisa servidor, QString chave);
    // One search against the selected server. Throws FalhaPesquisa.
    QCoro::Task<QList<ResultadoPesquisa>> pesquisar(QString consulta, int limite);

    // Steps of a search, in calling order.
    QCoro::Task<QList<ResultadoPesquisa>> pesquisarNoParaTeste(ServidorPesquisa servidor, QString consulta,
                                                               std::optional<QString> chave, int limite);
    static QUrl endpointParaTeste(const ServidorPesquisa& servidor, const QString& consulta);
    static QList<ResultadoPesquisa> resultadosParaTeste(const Json& decodificado,
                                                        const ServidorPesquisa& servidor);
    static void validarParaTeste(const ServidorPesquisa& servidor);

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<> _gravarServidores();
    Store& _loja() const;
    StoreDoProcesso& _store;
    QList<ServidorPesquisa> _servidores;
    QString _selecionado = kPesquisaDaCasa;
    bool _carregado = false;
};

namespace fontes_pesquisa {
// The trimmed query (1 to 500 characters), or throws FalhaPesquisa.
QString validarConsultaPesquisa(const QString& consulta);
// The results with a usable http(s) address without credentials, one per address (the
// fragment aside), at most `limite` (clamped to 1..10); throws FalhaPesquisa when none is left.
QList<ResultadoPesquisa> conferirFontesPesquisa(const QList<ResultadoPesquisa>& resultados, int limite);
} // namespace fontes_pesquisa

namespace pesquisa_web {
// Tags out, &amp; &quot; &#39; decoded, blanks collapsed, trimmed.
QString _limpar(const QString& texto);
// At most `maximo` characters, the last one an ellipsis when cut.
QString cortarParaTeste(const QString& texto, qsizetype maximo);
} // namespace pesquisa_web
