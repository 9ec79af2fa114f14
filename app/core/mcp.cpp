/*
 * Keeps the configured servers in one in-memory list keyed by slug, and decides which of them a
 * conversation may select. Changes to the list go through the singleton, which stores tokens apart
 * in Store and asks for a connection by emitting conexaoPedida instead of connecting by itself.
 * The free functions at the end hold no state: they work out blocks, the next selection and the
 * refusals caused by pinned servers.
 */
#include "core/mcp.h"

#include "data/store.h"

#include <QRegularExpression>

QString ServidorMcp::slug() const {
    if (!slugGravado.isEmpty()) return slugGravado;
    static const QRegularExpression fora(QStringLiteral("[^a-z0-9]+"));
    QString s = nome.toLower();
    // "Meu Servidor (v2)" becomes "meu_servidor_v2_" here and "meu_servidor_v2" after the
    // trimming. A name with no a-z or 0-9 ends up empty, which adicionar refuses.
    s.replace(fora, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    return s;
}

Mcp& Mcp::instance() {
    static Mcp mcp;
    return mcp;
}

QList<ServidorMcp> Mcp::externos() const {
    QList<ServidorMcp> lista;
    for (const ServidorMcp& s : _servidores)
        if (s.slug() != kSlugDaCasa) lista << s;
    return lista;
}

void Mcp::registrar(ServidorMcp servidor) {
    for (ServidorMcp& s : _servidores)
        if (s.slug() == servidor.slug()) {
            // Replaced in place, so the server keeps its position and the slug stays unique in the
            // list.
            s = std::move(servidor);
            return;
        }
    _servidores << std::move(servidor);
}

QCoro::Task<std::optional<QString>> Mcp::adicionar(ServidorMcp servidor) {
    if (servidor.slug().isEmpty()) co_return QStringLiteral("Servidor MCP sem nome.");
    if (!servidor.token.isEmpty()) {
        try {
            // The token is stored before the server is registered: if storing throws, the caller
            // gets the error text and the list is unchanged.
            co_await Store::instancia().salvarTokenMcp(servidor.slug(), servidor.token);
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
    }
    // Both values are read before the move below empties `servidor`.
    const QString slug = servidor.slug();
    const bool ligado = servidor.ligado;
    registrar(std::move(servidor));
    if (ligado) Q_EMIT conexaoPedida(slug);
    co_return std::nullopt;
}

QCoro::Task<> Mcp::remover(ServidorMcp servidor) {
    const QString slug = servidor.slug();
    _servidores.removeIf([&](const ServidorMcp& s) { return s.slug() == slug; });
    co_await Store::instancia().apagarTokenMcp(slug);
}

QCoro::Task<> Mcp::alternar(ServidorMcp servidor, bool ligado) {
    const QString slug = servidor.slug();
    for (ServidorMcp& s : _servidores) {
        if (s.slug() != slug) continue;
        s.ligado = ligado;
        if (ligado) Q_EMIT conexaoPedida(slug);
    }
    co_return;
}

QCoro::Task<> Mcp::conectar(ServidorMcp servidor) {
    const QString slug = servidor.slug();
    // The registered entry's `ligado` decides, not the flag in the copy the caller passed.
    for (const ServidorMcp& s : std::as_const(_servidores))
        if (s.slug() == slug && s.ligado) Q_EMIT conexaoPedida(slug);
    co_return;
}

QString Mcp::categoriaDe(const QString& slug) {
    return Store::instancia().categoriasMcp().value(slug) == u"utilidade" ? QStringLiteral("utilidade")
                                                                          : QStringLiteral("sistema");
}

std::optional<BloqueioMcp> mcp::bloqueioDoMcp(const ServidorMcp& servidor, int contexto) {
    // Tested first, so a reference to another device's server is blocked in every context,
    // whatever its project permissions.
    if (servidor.referenciaLocal) return BloqueioMcp::aparelhoIncompativel;
    if (contexto == 1 && !servidor.permiteProjetoLocal) return BloqueioMcp::projetoLocal;
    if (contexto == 2 && !servidor.permiteProjetoRemoto) return BloqueioMcp::projetoRemoto;
    return std::nullopt;
}

QSet<QString> mcp::proximaSelecaoMcp(const QSet<QString>& atual,
                                     const std::function<bool(const QString&)>& exclusivo, bool ligar,
                                     const QString& slug) {
    if (!ligar) {
        QSet<QString> nova = atual;
        nova.remove(slug);
        return nova;
    }
    // An exclusive server stands alone, and a common one pushes exclusives out. With {a, b}
    // selected and a exclusive, turning on c gives {b, c}; turning on an exclusive d gives {d}.
    if (exclusivo(slug)) return {slug};
    QSet<QString> nova;
    for (const QString& s : atual)
        if (!exclusivo(s)) nova.insert(s);
    nova.insert(slug);
    return nova;
}

std::optional<RecusaTravaMcp> mcp::recusaDaTravaMcp(const QSet<QString>& cravados,
                                                    const std::function<bool(const QString&)>& ehSistema,
                                                    bool ligar, const QSet<QString>& novaSelecao,
                                                    const QString& slug) {
    for (const QString& c : cravados)
        if (!novaSelecao.contains(c)) return RecusaTravaMcp::fixoNaConversa;
    // A pinned system server keeps other system servers out, even when the new selection still
    // contains every pinned one. Turning on a slug that is itself pinned passes.
    if (ligar && ehSistema(slug) && !cravados.contains(slug))
        for (const QString& c : cravados)
            if (c != slug && ehSistema(c)) return RecusaTravaMcp::outroSistemaFixo;
    return std::nullopt;
}
