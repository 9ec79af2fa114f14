/*
 * Carries an order written in a conversation through to a change in a server's scheduled reports.
 * reconhecerRelatorioNoChat reads the order and settles on one server, or gives nothing;
 * executarRelatorioNoChat then does the work through executar, which creates a report or finds an
 * existing one by name. Each change waits for the person's confirmation before McpEventosApi is
 * called, and the outcome comes back as the text of the reply. No state is kept here between
 * orders: the reports are listed again each time one is to be paused, resumed or removed.
 */
#include "core/mcp/mcp_relatorio_chat.h"

#include "core/mcp/mcp_eventos_api.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace mcp_relatorio_chat {

// Both sides of a name comparison must go through this, or a difference the normalisation removes
// would hide a match.
QString normalizarNomeDeRelatorio(const QString& texto) {
    // As the schedule's normalisation, with the ordinary trim.
    return mcp_eventos::normalizar(texto.trimmed());
}

bool reconhecerPedidoLocalDeRelatorio(const QString& texto) {
    return mcp_eventos::reconhecerPedidoDeRelatorio(texto).has_value();
}

std::optional<RelatorioNoChat>
reconhecerRelatorioNoChat(const QString& texto, const std::optional<QSet<QString>>& permitidos,
                          const std::function<QStringList(const ServidorMcp&)>& ferramentasDe,
                          const QList<ServidorMcp>& servidores) {
    // Read first, so an ordinary message ends here without a tool list being asked of any server.
    const auto pedido = mcp_eventos::reconhecerPedidoDeRelatorio(texto);
    if (!pedido) return std::nullopt;
    QList<ServidorMcp> candidatos;
    // The tests go from cheap to costly: ferramentasDe is called only for servers that are
    // switched on and allowed.
    for (const ServidorMcp& s : servidores)
        if (s.ligado && (!permitidos || permitidos->contains(s.slug())) &&
            mcp_eventos::mcpCompativelComEventos(ferramentasDe(s)))
            candidatos << s;
    // A lone candidate is taken even when the text does not name it. With two, the text must name
    // exactly one; naming both or neither gives nothing.
    if (candidatos.size() == 1) return RelatorioNoChat{*pedido, candidatos.first()};
    const QString normalizado = normalizarNomeDeRelatorio(texto);
    QList<ServidorMcp> citados;
    // A blank name is skipped because an empty text is contained in every text and would count as
    // mentioned.
    for (const ServidorMcp& s : candidatos)
        if (!s.nome.trimmed().isEmpty() && normalizado.contains(normalizarNomeDeRelatorio(s.nome)))
            citados << s;
    if (citados.size() == 1) return RelatorioNoChat{*pedido, citados.first()};
    return std::nullopt;
}

namespace {

// The first `n` code points.
QString primeiros(const QString& texto, int n) {
    // Counted in code points, not UTF-16 units, so the cut cannot split an emoji stored as a
    // surrogate pair.
    const QList<uint> pontos = texto.toUcs4();
    if (pontos.size() <= n) return texto;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(pontos.constData()), n);
}

// The person's yes to one change; false when refused (or the MCP door is closed).
QCoro::Task<bool> confirmar(AnfitriaoDoMcp& anfitriao, Zona zona, QString resumo) {
    // Only SemPermissao means no. Any other exception passes on to executarRelatorioNoChat, which
    // answers with its failure text.
    try {
        co_await anfitriao.permissoes().exigirConfirmacao(std::move(zona), Capacidade::mcp, std::move(resumo),
                                                          idioma::t(u"relatório programado pelo chat"_s),
                                                          true);
    } catch (const SemPermissao&) {
        co_return false;
    }
    co_return true;
}

QString naoConfirmado() {
    return idioma::t(u"Nada mudou: a alteração do relatório não foi confirmada."_s);
}

QCoro::Task<QString> executar(AnfitriaoDoMcp& anfitriao, RelatorioNoChat r, QString fuso, Zona zona) {
    // A reference into the by-value parameter: the coroutine frame holds it, so it stays valid
    // across the awaits.
    const PedidoDeRelatorioNoChat& p = r.pedido;
    if (p.acao == u"criar") {
        // Without a schedule there is nothing to confirm, so this ends before the person is asked.
        if (!p.agenda) co_return idioma::t(u"Não consegui atualizar o relatório. Tente novamente."_s);
        const AgendaDeRelatorio agendaPedida = *p.agenda;
        // A new report has no name of its own yet: the first 60 code points of the request serve
        // as one, while the full text is still sent as the request.
        const QString nome = primeiros(p.texto, 60);
        const QString slug = r.servidor.slug();
        if (!co_await confirmar(anfitriao, zona, resumoParaConfirmar(r, nome, &agendaPedida, fuso)))
            co_return naoConfirmado();
        const RelatorioProgramado criado =
            co_await McpEventosApi::criarRelatorio(agendaPedida, fuso, r.servidor.url, nome, p.texto, slug);
        QString agenda = criado.agenda.descrever(Idioma::codigo());
        // The description lands in the middle of a sentence, hence the small first letter; an
        // empty one has no first character to change.
        if (!agenda.isEmpty()) agenda[0] = agenda[0].toLower();
        co_return idioma::t(u"Pronto: vou mandar «{nome}» {agenda} aqui no Lumora."_s)
            .replace(u"{nome}"_s, criado.nome)
            .replace(u"{agenda}"_s, agenda);
    }
    const QList<RelatorioProgramado> todos = co_await McpEventosApi::listarRelatorios();
    QList<RelatorioProgramado> doServidor;
    // Keeps the order within its own connection: a report of the same name on another server is
    // not touched.
    for (const RelatorioProgramado& x : todos)
        if (x.conexaoSlug == r.servidor.slug()) doServidor << x;
    const QString alvo = normalizarNomeDeRelatorio(p.texto);
    QList<RelatorioProgramado> achados;
    // Part of a name is enough: "vendas" finds "resumo de vendas". If a second name on the server
    // also contains it, nothing is changed and the reply lists the names.
    for (const RelatorioProgramado& x : doServidor)
        if (normalizarNomeDeRelatorio(x.nome).contains(alvo)) achados << x;
    if (achados.size() == 1) {
        const RelatorioProgramado& x = achados.first();
        if (!co_await confirmar(anfitriao, zona, resumoParaConfirmar(r, x.nome, nullptr, {})))
            co_return naoConfirmado();
        QString modelo;
        if (p.acao == u"pausar") {
            co_await McpEventosApi::pausarRelatorio(x.id);
            modelo = idioma::t(u"Relatório «{nome}» pausado."_s);
        } else if (p.acao == u"retomar") {
            co_await McpEventosApi::retomarRelatorio(x.id);
            modelo = idioma::t(u"Relatório «{nome}» retomado."_s);
        } else {
            // Reached by any action other than the three tested above. resumoParaConfirmar falls
            // back to removal in the same way, so what the person confirms matches what is done; a
            // new action needs its branch in both.
            co_await McpEventosApi::removerRelatorio(x.id);
            modelo = idioma::t(u"Relatório «{nome}» removido."_s);
        }
        co_return modelo.replace(u"{nome}"_s, x.nome);
    }
    // From here nothing has been changed: either the connection has no reports, or the name fitted
    // none or several of them.
    if (doServidor.isEmpty()) co_return idioma::t(u"Nenhum relatório programado nesta conexão."_s);
    QStringList nomes;
    for (const RelatorioProgramado& x : doServidor) nomes << u"«"_s + x.nome + u"»"_s;
    co_return idioma::t(u"Diga o nome exato do relatório."_s) + u"\n"_s + nomes.join(u", "_s);
}

} // namespace

QString resumoParaConfirmar(const RelatorioNoChat& relatorio, const QString& nome, const AgendaDeRelatorio* agenda,
                            const QString& fuso) {
    const QString acao = relatorio.pedido.acao;
    // A server with a blank name is shown by its slug, so the person still sees which connection
    // is meant.
    const QString conexao = relatorio.servidor.nome.trimmed().isEmpty() ? relatorio.servidor.slug()
                                                                        : relatorio.servidor.nome.trimmed();
    // The schedule and zone are read only here; for the other actions the caller passes a null
    // schedule and an empty zone.
    if (acao == u"criar" && agenda) {
        QString quando = agenda->descrever(Idioma::codigo());
        if (!quando.isEmpty()) quando[0] = quando[0].toLower();
        return idioma::t(u"Criar o relatório «{nome}» na conexão {conexao}, {agenda} (fuso {fuso}). Pedido: {pedido}"_s)
            .replace(u"{nome}"_s, nome)
            .replace(u"{conexao}"_s, conexao)
            .replace(u"{agenda}"_s, quando)
            .replace(u"{fuso}"_s, fuso)
            .replace(u"{pedido}"_s, relatorio.pedido.texto);
    }
    const QString modelo = acao == u"pausar"    ? idioma::t(u"Pausar o relatório «{nome}» da conexão {conexao}."_s)
                           : acao == u"retomar" ? idioma::t(u"Retomar o relatório «{nome}» da conexão {conexao}."_s)
                                                : idioma::t(u"Remover o relatório «{nome}» da conexão {conexao}."_s);
    return QString(modelo).replace(u"{nome}"_s, nome).replace(u"{conexao}"_s, conexao);
}

// The host is held by reference and must outlive the task; the other arguments are owned by the
// coroutine.
QCoro::Task<QString> executarRelatorioNoChat(AnfitriaoDoMcp& anfitriao, RelatorioNoChat relatorio,
                                             QString fuso, Zona zona) {
    try {
        // The inner co_await matters: it makes a failure inside executar surface within this try
        // instead of in the task handed to the caller.
        co_return co_await executar(anfitriao, std::move(relatorio), std::move(fuso), std::move(zona));
    } catch (...) {
    }
    co_return idioma::t(u"Não consegui atualizar o relatório. Tente novamente."_s);
}

} // namespace mcp_relatorio_chat
