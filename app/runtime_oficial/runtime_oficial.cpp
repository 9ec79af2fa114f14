#include "runtime_oficial/runtime_oficial.h"

#include <QHash>
#include <QRegularExpression>

#include "core/texto/idioma.h"
#include "runtime_oficial/runtime_oficial_versao.h"

namespace {

QCoro::AsyncGenerator<LlmEvent> recusarPlano(QString runtimeId, bool projetoNoSsh) {
    if (projetoNoSsh)
        co_yield LlmEvent::error(idioma::t(
            u"O Plano deste cliente por SSH ainda não tem uma ponte interna de leitura autenticada. Use "
            u"uma API ou IA local."_qs));
    else
        co_yield LlmEvent::error(runtime_oficial::mensagemRuntimePlanoIndisponivel(runtimeId));
}

} // namespace

QCoro::AsyncGenerator<LlmEvent> RuntimeOficialTransport::chat(QString, QList<OutMessage> historico,
                                                              QString modelo, ChatOptions opcoes,
                                                              ProviderProfile perfil, QList<FerramentaSpec>,
                                                              std::optional<QString> system,
                                                              std::optional<double>) {
    // No client offers a verifiable read-only plan mode here.
    if (opcoes.modoPlano &&
        !runtime_oficial::runtimeOficialSuportaPlano(perfil.runtimeId, opcoes.projetoNoSsh))
        return recusarPlano(perfil.runtimeId, opcoes.projetoNoSsh);
    return _chatComRevisao(_anfitriao, std::move(historico), std::move(modelo), std::move(opcoes),
                           std::move(perfil), std::move(system));
}

QCoro::Task<QStringList> RuntimeOficialTransport::models(QString, ProviderProfile& perfil) {
    const EstadoRuntimeOficial estado = co_await RuntimeOficial::estado(perfil.runtimeId);
    if (!estado.podeExecutar()) throw LlmException(estado.mensagem);
    QStringList nomes = co_await RuntimeOficial::modelos(perfil);
    nomes.removeIf([](const QString& n) { return n.trimmed().isEmpty(); });
    co_return nomes;
}

namespace runtime_oficial {

bool runtimeOficialSuportaPlano(const QString& runtimeId, bool projetoRemoto) {
    Q_UNUSED(runtimeId)
    Q_UNUSED(projetoRemoto)
    return false;
}

QString mensagemRuntimePlanoIndisponivel(const QString& runtimeId) {
    if (runtimeId == u"claude")
        return idioma::t(
            u"O Plano com a assinatura Claude Code ainda não tem isolamento de políticas gerenciadas "
            u"auditado. Use uma API ou IA local."_qs);
    if (runtimeId == u"codex")
        return idioma::t(
            u"Este sistema ainda não tem isolamento de leitura auditado para o Plano deste cliente."_qs);
    return idioma::t(
        u"Este cliente oficial ainda não oferece investigação com isolamento de leitura verificável no "
        u"Lumora. Escolha outro provedor para criar o plano; a execução só começa após sua aprovação."_qs);
}

bool runtimeOficialRecebeMcp(const QString& runtimeId) {
    return runtimeId == u"codex" || runtimeId == u"claude";
}

bool runtimeOficialRecebeImagem(const QString& runtimeId) {
    return runtimeId == u"codex" || runtimeId == u"claude" || runtimeId == u"gemini" ||
           runtimeId == u"copilot" || runtimeId == u"muse";
}

bool modeloRodouComoPedido(const QString& pedido, const QString& rodou) {
    const QString r = pedido.trimmed().toLower();
    const QString x = rodou.trimmed().toLower();
    if (r.isEmpty() || r == u"auto" || x.isEmpty()) return true;
    if (r == x || x.startsWith(r) || r.startsWith(x)) return true;
    for (const char* f : {"haiku", "sonnet", "opus", "fable", "mythos"}) {
        const QString familia = QString::fromLatin1(f);
        if (r == familia || r == QStringLiteral("claude-") + familia) return x.contains(familia);
    }
    static const QRegularExpression etiqueta(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression data(QStringLiteral("-\\d{8}$"));
    auto normal = [](QString s) {
        s.remove(etiqueta);
        s.remove(data);
        s.replace(u'.', u'-');
        return s;
    };
    return normal(r) == normal(x);
}

} // namespace runtime_oficial

QString runtime_oficial::rotuloDoModeloDaContaClaude(const QString& modelo) {
    static const QHash<QString, QString> tabela{{QStringLiteral("sonnet"), QStringLiteral("Sonnet 5.5")},
                                                {QStringLiteral("opus"), QStringLiteral("Opus 5.5")},
                                                {QStringLiteral("fable"), QStringLiteral("Fable 5.1")},
                                                {QStringLiteral("haiku"), QStringLiteral("Haiku 4.5")}};
    return tabela.value(modelo.trimmed());
}
