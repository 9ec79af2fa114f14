// History compaction: the older messages of a long conversation summarised into one
// stored summary, before a turn or when the person asks, and the simple context use of
// the open conversation.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/depuracao.h"
#include "core/mcp/eventos_lumora.h"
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

    static GuardaDaCompactacao capturar(const AppState& estado, const Conversation& conversa) {
        Store& s = Store::instance();
        const Conversation& c =
            estado.conversaAberta().ehAberta(conversa.id) ? *estado.conversaAberta().atual() : conversa;
        return {s.geracaoContaLocal(), s.preferenciasCarregadas() ? s.contaLocal() : QString(), c.id,
                c.projeto, c.updatedAt};
    }
    bool mesmaConta() const {
        Store& s = Store::instance();
        return s.geracaoContaLocal() == geracao &&
               (s.preferenciasCarregadas() ? s.contaLocal() : QString()) == conta;
    }
    bool valida(const AppState& estado) const {
        const auto& c = estado.conversaAberta().atual();
        return mesmaConta() && c && c->id == conversaId && c->projeto == projeto &&
               c->updatedAt == atualizadaEm;
    }
};

} // namespace

QCoro::Task<> AppState::_compactarSePreciso(Conversation conversa, ProviderProfile perfil, QString modelo) {
    const GuardaDaCompactacao guarda = GuardaDaCompactacao::capturar(*this, conversa);
    QList<Message> copia = conversaAberta().mensagens();
    const auto projeto = Projetos::instance().porNome(conversa.projeto);
    const UsoDoContexto uso = usoContextoDetalhadoDe(copia, conversa, modelo);
    if (compactando) co_return;
    if (!Cerebro::instance().precisaCompactar(copia, uso.janela, perfil.autoResumo, perfil.limiteDeResumo(),
                                              uso.usados))
        co_return;

    const qint64 saem = uso.mensagens + uso.resumo + _tokensDasFerramentas(copia);
    const qint64 base = uso.usados - saem < 1 ? saem : uso.usados;
    // A summary that frees little is not worth losing the detail of the history.
    if (base <= 0 || double(saem) < 0.2 * double(base)) {
        depuracao::escrever(u"[contexto] janela em "_s + QString::number(uso.usados) + u"/"_s +
                            QString::number(uso.janela) + u", mas só "_s + QString::number(saem) +
                            u" sai no resumo — não devolveria espaço; não compactei."_s);
        co_return;
    }

    compactando = true;
    notificar();
    try {
        const QString chave = co_await provedores().keyOf(perfil.id);
        if (guarda.valida(*this)) {
            const auto resumo =
                co_await Cerebro::instance().compactar(chave, conversa, copia, modelo, perfil);
            if (resumo) {
                const QList<Message> lidas = co_await Db::instance().listMessages(conversa.id);
                if (guarda.mesmaConta() && conversaAberta().ehAberta(conversa.id)) {
                    conversaAberta().mudarMensagens(lidas);
                    notificar();
                }
                EventoLumora evento;
                evento.tipo = TipoEventoLumora::compactacao;
                evento.conversaId = conversa.id;
                evento.projetoId = projeto                      ? projeto->identidadeNoCatalogo()
                                   : conversa.projeto.isEmpty() ? QString()
                                                                : u"legado:"_s + conversa.projeto;
                evento.dados = Json{{"mensagens", lidas.size()}};
                evento.quando = app_state::nowMs();
                co_await EventosLumora::instance().emitir(Zona{}, std::move(evento));
            }
        }
    } catch (...) {
        depuracao::escrever(u"compactação falhou: "_s + depuracao::textoDoErro(std::current_exception()));
    }
    compactando = false;
    notificar();
}

QCoro::Task<bool> AppState::compactarAgora() {
    const auto perfil = provedores().activeProvider();
    if (!conversaAberta().atual() || !perfil || streaming() || compactando ||
        !envio().filaDe(conversaAberta().atual()->id).isEmpty())
        co_return false;
    compactando = true;
    const Conversation conversa = *conversaAberta().atual();
    const GuardaDaCompactacao guarda = GuardaDaCompactacao::capturar(*this, conversa);
    QList<Message> copia = conversaAberta().mensagens();
    notificar();
    bool feito = false;
    try {
        const QString chave = co_await provedores().keyOf(perfil->id);
        if (guarda.valida(*this)) {
            const QString modelo = conversa.model.isEmpty() ? perfil->model : conversa.model;
            const auto resumo =
                co_await Cerebro::instance().compactar(chave, conversa, copia, modelo, *perfil);
            if (resumo) {
                const QList<Message> lidas = co_await Db::instance().listMessages(conversa.id);
                if (guarda.mesmaConta() && conversaAberta().ehAberta(conversa.id))
                    conversaAberta().mudarMensagens(lidas);
                feito = true;
            }
        }
    } catch (...) {
        depuracao::escrever(u"resumo manual falhou: "_s + depuracao::textoDoErro(std::current_exception()));
    }
    compactando = false;
    notificar();
    co_return feito;
}

FracaoDoContexto AppState::usoContexto() const {
    return usoContextoDe(conversaAberta().mensagens());
}

FracaoDoContexto AppState::usoContextoDe(const QList<Message>& lista) const {
    FracaoDoContexto f;
    for (const Message& m : lista)
        if (!m.compacted && m.role != u"summary") f.tokens += cerebro::estimarTokens(m.text());
    f.janela = janelaContextoDoModelo().value_or(0);
    if (f.janela > 0) f.fracao = std::clamp(double(f.tokens) / double(f.janela), 0.0, 1.0);
    return f;
}

bool AppState::modeloGerenciaOProprioContexto(const std::optional<QString>& modelo) const {
    const auto perfil = provedores().activeProvider();
    if (!perfil || !provedores().ehDaCasa(*perfil)) return false;
    QString nome = modelo.value_or(QString());
    if (nome.trimmed().isEmpty() && conversaAberta().atual()) nome = conversaAberta().atual()->model;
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
