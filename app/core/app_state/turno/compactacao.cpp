// History compaction: the older messages of a long conversation summarised into one
// stored summary, before a turn or when the person asks, and the simple context use of
// the open conversation.

#include "core/app_state/servicos.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/registros/uso_do_contexto.h"
#include "data/db.h"
#include "llm/cerebro.h"

using namespace Qt::StringLiterals;

namespace {

// What must still hold for a compaction's result to apply: the same local account and
// the open conversation with the same project and last update.
struct GuardaDaCompactacao {
    qint64 geracao = 0;
    QString conta;
    QString conversaId;
    QString projeto;
    qint64 atualizadaEm = 0;

    // The open copy of the conversation is preferred to the one passed in, because valida later
    // compares against the open one, and an older copy with another update time would make the
    // guard fail at once. The account name reads as empty while preferences are not loaded, and
    // mesmaConta applies the same rule.
    static GuardaDaCompactacao capturar(const std::optional<Conversation>& aberta,
                                        const Conversation& conversa) {
        Store& s = servicos::store();
        const Conversation& c = aberta && aberta->id == conversa.id ? *aberta : conversa;
        return {s.geracaoContaLocal(), s.preferenciasCarregadas() ? s.contaLocal() : QString(), c.id,
                c.projeto, c.updatedAt};
    }
    bool mesmaConta() const {
        Store& s = servicos::store();
        return s.geracaoContaLocal() == geracao &&
               (s.preferenciasCarregadas() ? s.contaLocal() : QString()) == conta;
    }
    // The strict check, for use before paying for a summary. With atualizadaEm captured as 100, an
    // open conversation now at 120 fails it, and so does having no conversation open.
    bool valida(const std::optional<Conversation>& c) const {
        return mesmaConta() && c && c->id == conversaId && c->projeto == projeto &&
               c->updatedAt == atualizadaEm;
    }
};

bool ehAberta(const std::optional<Conversation>& aberta, const QString& conversaId) {
    return aberta && aberta->id == conversaId;
}

} // namespace

JanelaDoContexto::JanelaDoContexto(AnfitriaoDaJanelaDoContexto& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

// Everything up to setting _compactando runs without a suspension, so on one thread two calls
// cannot both get past the check of that flag. The gates are the running flag, the brain's own
// criterion, and the share of the context that would be freed. Failures from then on are logged
// and not passed to the caller, so the turn can proceed without a summary.
QCoro::Task<> JanelaDoContexto::compactarSePreciso(Conversation conversa, ProviderProfile perfil,
                                                   QString modelo) {
    const GuardaDaCompactacao guarda = GuardaDaCompactacao::capturar(_anfitriao.conversaAberta(), conversa);
    QList<Message> copia = _anfitriao.mensagensAbertas();
    const auto projeto = servicos::projetos().porNome(conversa.projeto);
    const UsoDoContexto uso = usoContextoDetalhadoDe(copia, conversa, modelo);
    if (_compactando) co_return;
    // Each message's estimate is kept with its measure, so the check adds kept numbers.
    Cerebro::TotaisParaCompactar totais;
    for (const Message& m : std::as_const(copia)) {
        // Messages already compacted, and the summary itself, are not candidates for a new summary
        // and must not push the totals towards one.
        if (m.compacted || m.role == u"summary") continue;
        ++totais.mensagens;
        totais.tokens += medidaDoTexto(m).tokensDoTexto;
    }
    if (!servicos::cerebro().precisaCompactar(totais, uso.janela, perfil.autoResumo, perfil.limiteDeResumo(),
                                              uso.usados))
        co_return;

    const qint64 saem = uso.mensagens + uso.resumo + _tokensDasFerramentas(copia);
    // The share is measured against the used total, unless that total does not exceed what would
    // leave; then it is measured against what would leave. With 10,000 used and 1,500 leaving, the
    // floor is 2,000 and nothing is compacted. With 900 used and 1,000 leaving, base becomes
    // 1,000, the floor is 200 and the compaction goes on.
    const qint64 base = uso.usados - saem < 1 ? saem : uso.usados;
    // A summary that frees little is not worth losing the detail of the history.
    if (base <= 0 || double(saem) < 0.2 * double(base)) {
        depuracao::escrever(u"[contexto] janela em "_s + QString::number(uso.usados) + u"/"_s +
                            QString::number(uso.janela) + u", mas só "_s + QString::number(saem) +
                            u" sai no resumo — não devolveria espaço; não compactei."_s);
        co_return;
    }

    _compactando = true;
    Q_EMIT mudou();
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil.id);
        // Fetching the key suspends, so the person may have switched account or conversation
        // meanwhile; the guard is checked again before the model is called.
        if (guarda.valida(_anfitriao.conversaAberta())) {
            const auto resumo =
                co_await servicos::cerebro().compactar(chave, conversa, copia, modelo, perfil);
            if (resumo) {
                _anfitriao.salvarResumoDoProjeto(conversa, *resumo, guarda.geracao, projeto, guarda.projeto,
                                                 guarda.atualizadaEm);
                const QList<Message> lidas = co_await servicos::db().listMessages(conversa.id);
                // A lighter check than valida: a different update time does not stop the reread
                // list from being shown, but the list must not replace the messages of another
                // conversation or account.
                if (guarda.mesmaConta() && ehAberta(_anfitriao.conversaAberta(), conversa.id)) {
                    _anfitriao.mudarMensagensAbertas(lidas);
                    Q_EMIT mudou();
                }
                EventoLumora evento;
                evento.tipo = TipoEventoLumora::compactacao;
                evento.conversaId = conversa.id;
                // A project found in the catalogue gives its identity, a conversation without a
                // project gives an empty string, and a name the catalogue does not know is sent
                // with a prefix, so "abc" becomes "legado:abc".
                evento.projetoId = projeto                      ? projeto->identidadeNoCatalogo()
                                   : conversa.projeto.isEmpty() ? QString()
                                                                : u"legado:"_s + conversa.projeto;
                evento.dados = Json{{"mensagens", lidas.size()}};
                evento.quando = app_state::nowMs();
                // Not waited for: a slow hook must not hold the compaction (listeners still
                // hear it at once).
                assincrono::soltar(
                    [](EventoLumora e) -> QCoro::Task<> {
                        co_await servicos::eventosLumora().emitir(Zona{}, std::move(e));
                    }(std::move(evento)),
                    u"[eventos] "_s);
            }
        }
    } catch (...) {
        depuracao::escrever(u"compactação falhou: "_s + depuracao::textoDoErro(std::current_exception()));
    }
    // Outside the try so that each path that set the flag clears it; a flag left on would refuse
    // all later compactions, automatic and manual.
    _compactando = false;
    Q_EMIT mudou();
}

// The manual request skips the thresholds and refuses only when there is no open conversation or
// provider, an answer is streaming, a compaction is running or requests wait in the queue. The
// flag is set before the first suspension. True means that a summary came back and the steps after
// it did not throw, even if the person has since opened another conversation.
QCoro::Task<bool> JanelaDoContexto::compactarAgora() {
    const auto perfil = _anfitriao.provedorAtivo();
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    if (!aberta || !perfil || _anfitriao.streaming() || _compactando ||
        _anfitriao.temPedidosNaFila(aberta->id))
        co_return false;
    _compactando = true;
    const Conversation conversa = *aberta;
    const GuardaDaCompactacao guarda = GuardaDaCompactacao::capturar(aberta, conversa);
    QList<Message> copia = _anfitriao.mensagensAbertas();
    Q_EMIT mudou();
    bool feito = false;
    try {
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        if (guarda.valida(_anfitriao.conversaAberta())) {
            const QString modelo = conversa.model.isEmpty() ? perfil->model : conversa.model;
            const auto resumo =
                co_await servicos::cerebro().compactar(chave, conversa, copia, modelo, *perfil);
            if (resumo) {
                _anfitriao.salvarResumoDoProjeto(conversa, *resumo, guarda.geracao,
                                                 servicos::projetos().porNome(guarda.projeto), guarda.projeto,
                                                 guarda.atualizadaEm);
                const QList<Message> lidas = co_await servicos::db().listMessages(conversa.id);
                if (guarda.mesmaConta() && ehAberta(_anfitriao.conversaAberta(), conversa.id))
                    _anfitriao.mudarMensagensAbertas(lidas);
                feito = true;
            }
        }
    } catch (...) {
        depuracao::escrever(u"resumo manual falhou: "_s + depuracao::textoDoErro(std::current_exception()));
    }
    _compactando = false;
    Q_EMIT mudou();
    co_return feito;
}

FracaoDoContexto JanelaDoContexto::usoContexto() const {
    return usoContextoDe(_anfitriao.mensagensAbertas());
}

FracaoDoContexto JanelaDoContexto::usoContextoDe(const QList<Message>& lista) const {
    FracaoDoContexto f;
    for (const Message& m : lista)
        if (!m.compacted && m.role != u"summary") f.tokens += cerebro::estimarTokens(m.text());
    // A window that is not known counts as 0, which skips the division and leaves the fraction at
    // its default. With a window of 20,000, 5,000 tokens give 0.25, and 25,000 are clamped to 1.0.
    f.janela = janelaContextoDoModelo().value_or(0);
    if (f.janela > 0) f.fracao = std::clamp(double(f.tokens) / double(f.janela), 0.0, 1.0);
    return f;
}

// The name is taken from the argument, then from the open conversation, then from the profile, a
// blank one passing to the next. The profile's model information is looked up with the name's own
// letter case, while the fixed list is compared in lower case. Providers that are not of the house
// give false whatever the model.
bool JanelaDoContexto::modeloGerenciaOProprioContexto(const std::optional<QString>& modelo) const {
    const auto perfil = _anfitriao.provedorAtivo();
    if (!perfil || !_anfitriao.ehDaCasa(*perfil)) return false;
    QString nome = modelo.value_or(QString());
    if (const auto aberta = _anfitriao.conversaAberta(); nome.trimmed().isEmpty() && aberta)
        nome = aberta->model;
    if (nome.trimmed().isEmpty()) nome = perfil->model;
    nome = nome.trimmed();
    if (const Json* info = json::campo(perfil->modelInfo, json::utf8(nome).c_str());
        info && info->is_object())
        if (const Json* forca = json::campo(*info, "forca_zu");
            forca && forca->is_boolean() && forca->get<bool>())
            return true;
    static const QStringList proprios{u"vandrel"_s, u"zu suporte"_s, u"talvex_operador"_s,
                                      u"talvex_operador.talvex-operador"_s, u"lumora-zu"_s};
    return proprios.contains(nome.toLower());
}
