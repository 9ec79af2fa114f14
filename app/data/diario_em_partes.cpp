#include "data/diario_em_partes.h"

#include <algorithm>

using db_desktop::Linhas;
using db_desktop::Lote;
using db_desktop::parametros;

namespace diario_em_partes {

namespace {

const QString kTabela = QStringLiteral("diario_das_execucoes");
const QString kCriarTabela = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS diario_das_execucoes (
  mensagem_id TEXT NOT NULL,
  posicao INTEGER NOT NULL,
  entrada TEXT NOT NULL,
  cadeia TEXT NOT NULL,
  PRIMARY KEY (mensagem_id, posicao)
) WITHOUT ROWID)");
// A row replaced in place (INSERT OR REPLACE) keeps its entries: SQLite runs no delete
// trigger for it while recursive triggers are off. A message deleted, alone or with its
// conversation, takes them.
const QString kCriarGatilho = QStringLiteral(R"(CREATE TRIGGER IF NOT EXISTS diario_das_execucoes_apagar
AFTER DELETE ON messages BEGIN
  DELETE FROM diario_das_execucoes WHERE mensagem_id = old.id;
END)");
const QString kUltimaPosicao =
    QStringLiteral("SELECT MAX(posicao) FROM diario_das_execucoes WHERE mensagem_id = ?");
const QString kCadeiaEm =
    QStringLiteral("SELECT cadeia FROM diario_das_execucoes WHERE mensagem_id = ? AND posicao = ?");
const QString kApagarDesde =
    QStringLiteral("DELETE FROM diario_das_execucoes WHERE mensagem_id = ? AND posicao >= ?");
const QString kApagarTodas = QStringLiteral("DELETE FROM diario_das_execucoes WHERE mensagem_id = ?");
const QString kEntradas = QStringLiteral("SELECT posicao, entrada, cadeia FROM diario_das_execucoes WHERE "
                                         "mensagem_id = ? AND posicao < ? ORDER BY posicao");

const QString kColuna = QStringLiteral("execucao_json");
const QString kInicioDaMarca = QStringLiteral(R"({"diario_em_partes":{"n":)");

// The mark's count and place and where the record's own text starts after it.
struct Marca {
    qint64 n = 0;
    qint64 em = 0;
    qsizetype fim = 0;
};

// Reads the digits at `i`; -1 when there are none (or too many for a count).
qint64 digitos(const QString& t, qsizetype& i) {
    const qsizetype inicio = i;
    qint64 v = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && i - inicio < 15)
        v = v * 10 + (t[i++].unicode() - u'0');
    return i == inicio ? -1 : v;
}

std::optional<Marca> lerMarca(const QString& coluna) {
    if (!coluna.startsWith(kInicioDaMarca)) return std::nullopt;
    qsizetype i = kInicioDaMarca.size();
    Marca m;
    m.n = digitos(coluna, i);
    static const QString kEm = QStringLiteral(R"(,"em":)");
    if (m.n < 0 || !QStringView(coluna).sliced(i).startsWith(kEm)) return std::nullopt;
    i += kEm.size();
    m.em = digitos(coluna, i);
    static const QString kFim = QStringLiteral("},");
    if (m.em < 0 || !QStringView(coluna).sliced(i).startsWith(kFim)) return std::nullopt;
    m.fim = i + kFim.size();
    return m;
}

} // namespace

QCoro::Task<> garantirTabela(db_desktop::Operacoes& c) {
    co_await c.executar(kCriarTabela);
    co_await c.executar(kCriarGatilho);
}

QString textoComMarca(const ExecucaoDaTarefa::PartesGuardadas& partes) {
    const QString antes = QString::fromUtf8(partes.antes);
    // The record's text with an empty journal, the mark in place of its opening brace.
    return kInicioDaMarca + QString::number(partes.textos.size()) + QStringLiteral(R"(,"em":)") +
           QString::number(antes.size()) + QStringLiteral("},") + QStringView(antes).sliced(1) +
           QString::fromUtf8(partes.depois);
}

std::optional<qint64> entradasDaMarca(const QString& coluna) {
    const std::optional<Marca> m = lerMarca(coluna);
    return m ? std::optional(m->n) : std::nullopt;
}

std::optional<QString> juntarTexto(const QString& coluna, const QList<EntradaDoDiarioEmPartes>& entradas) {
    const std::optional<Marca> m = lerMarca(coluna);
    if (!m) return std::nullopt;
    // The record's text with its journal empty; the entries go between the brackets at `em`.
    const QString vazio = QStringLiteral("{") + QStringView(coluna).sliced(m->fim);
    const qsizetype em = qsizetype(m->em);
    if (em < 1 || em >= vazio.size() || vazio[em - 1] != u'[' || vazio[em] != u']') return vazio;
    qsizetype tamanho = vazio.size();
    for (const EntradaDoDiarioEmPartes& e : entradas)
        tamanho += e.texto.size() + 1;
    QString t;
    t.reserve(tamanho);
    t.append(QStringView(vazio).first(em));
    bool primeira = true;
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const EntradaDoDiarioEmPartes& e = entradas[i];
        // Checked against the chain stored with the entry before it, so one damaged entry
        // costs no other; one whose entry before is missing cannot be checked and is left out.
        std::optional<QByteArray> anterior;
        if (e.posicao == 0)
            anterior = QByteArray();
        else if (i > 0 && entradas[i - 1].posicao == e.posicao - 1)
            anterior = entradas[i - 1].cadeia;
        if (!anterior || cadeiaDoDiario(*anterior, e.texto.toUtf8()) != e.cadeia) continue;
        if (!primeira) t.append(u',');
        primeira = false;
        t.append(e.texto);
    }
    t.append(QStringView(vazio).sliced(em));
    return t;
}

QCoro::Task<> gravar(db_desktop::Transacao& t, QString mensagemId, ExecucaoDaTarefa::PartesGuardadas partes) {
    const qsizetype n = partes.textos.size();
    const QVariant ultima = co_await t.valor(kUltimaPosicao, parametros(mensagemId));
    const qsizetype guardadas = ultima.isValid() && !ultima.isNull() ? qsizetype(ultima.toLongLong()) + 1 : 0;
    // The longest run of first entries the table holds as they are: an entry whose chain is
    // the same has the same text and the same entries before it.
    qsizetype iguais = std::min(guardadas, n);
    while (iguais > 0) {
        const QVariant c = co_await t.valor(kCadeiaEm, parametros(mensagemId, qint64(iguais - 1)));
        if (c.toString().toLatin1() == partes.cadeias[iguais - 1]) break;
        --iguais;
    }
    if (guardadas > iguais) co_await t.executar(kApagarDesde, parametros(mensagemId, qint64(iguais)));
    if (iguais == n) co_return;
    Lote lote;
    for (qsizetype i = iguais; i < n; ++i)
        lote.inserir(kTabela, Linha{{QStringLiteral("mensagem_id"), mensagemId},
                                    {QStringLiteral("posicao"), qint64(i)},
                                    {QStringLiteral("entrada"), QString::fromUtf8(partes.textos[i])},
                                    {QStringLiteral("cadeia"), QString::fromLatin1(partes.cadeias[i])}});
    co_await t.aplicar(std::move(lote));
}

QCoro::Task<> apagar(db_desktop::Transacao& t, QString mensagemId) {
    co_await t.executar(kApagarTodas, parametros(mensagemId));
}

QCoro::Task<> juntar(db_desktop::Operacoes& c, Linhas& linhas) {
    for (Linha& l : linhas) {
        const QVariant v = l.valor(kColuna);
        if (v.typeId() != QMetaType::QString) continue;
        const QString coluna = v.toString();
        const std::optional<Marca> m = lerMarca(coluna);
        if (!m) continue;
        const QString id = l.valor(u"id").toString();
        const Linhas lidas = co_await c.consultar(kEntradas, parametros(id, m->n));
        QList<EntradaDoDiarioEmPartes> entradas;
        entradas.reserve(lidas.size());
        for (const Linha& e : lidas)
            entradas.append({e.valor(u"posicao").toLongLong(), e.valor(u"entrada").toString(),
                             e.valor(u"cadeia").toString().toLatin1()});
        l.definir(kColuna, *juntarTexto(coluna, entradas));
    }
}

} // namespace diario_em_partes
