#pragma once

// The release history the maker's download host publishes beside the update manifest,
// in numbered pages ("historico/pagina-<n>.json" in the manifest's folder), and the one
// GET both use.

#include "core/atualizacoes/detalhes_lancamento.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QUrl>
#include <stdexcept>

struct LancamentoLumora {
    QDateTime quando; // local time
    QString versionName;
    qint64 versionCode = 0;
    QString notas;
    QList<SecaoDetalhesLancamento> detalhes;

    // A number field of another type, or a time out of range, throws.
    static LancamentoLumora fromJson(const Json& objeto);
};

struct PaginaHistoricoAtualizacoes {
    QList<LancamentoLumora> versoes;
    QString plataforma;
    qint64 pagina = 1;
    qint64 porPagina = 0;
    qint64 total = 0;
    qint64 totalPaginas = 1;

    static PaginaHistoricoAtualizacoes fromJson(const Json& objeto);
};

// A failure with the text the update screen shows.
class FalhaDaAtualizacao : public std::runtime_error {
public:
    explicit FalhaDaAtualizacao(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

namespace historico_atualizacoes {

struct RespostaDoHistorico {
    int status = 0;
    QByteArray tipo; // Content-Type
    QByteArray corpo;
};
// One GET with a 20 s limit for the whole exchange; network failures and the time-out throw.
QCoro::Task<RespostaDoHistorico> obter(QUrl url, QList<QPair<QByteArray, QByteArray>> cabecalhos);
// The body as text by the declared character set; without one, JSON as UTF-8, else Latin-1.
QString decodificar(const RespostaDoHistorico& resposta);
// A number field truncated: absent or null gives `padrao`; another type throws.
qint64 numero(const Json& objeto, const char* chave, qint64 padrao);

} // namespace historico_atualizacoes

class HistoricoAtualizacoes {
public:
    explicit HistoricoAtualizacoes(QUrl manifesto);

    // Page n (below 1 counts as 1), resolved against the manifest's folder.
    QUrl urlDaPagina(qint64 n) const;
    // Fails with "histórico respondeu <status>" or the format error "histórico inválido".
    QCoro::Task<PaginaHistoricoAtualizacoes> carregar(qint64 n);
    void fechar() { _fechado = true; }

private:
    QUrl _manifesto;
    bool _fechado = false;
};
