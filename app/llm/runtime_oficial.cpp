#include "llm/runtime_oficial.h"

#include <QHash>
#include <QRegularExpression>

#include "core/texto/idioma.h"

std::shared_ptr<RuntimeOficialTransport> RuntimeOficialTransport::instance() {
    static const auto unica = std::make_shared<RuntimeOficialTransport>();
    return unica;
}

namespace {

QCoro::AsyncGenerator<LlmEvent> recusar() {
    co_yield LlmEvent::error(idioma::t(QString::fromUtf16(RuntimeOficialTransport::kIndisponivel)));
}

} // namespace

QCoro::AsyncGenerator<LlmEvent> RuntimeOficialTransport::chat(QString, QList<OutMessage>, QString,
                                                              ChatOptions, ProviderProfile,
                                                              QList<FerramentaSpec>, std::optional<QString>,
                                                              std::optional<double>) {
    return recusar();
}

QCoro::Task<QStringList> RuntimeOficialTransport::models(QString, ProviderProfile&) {
    throw LlmException(idioma::t(QString::fromUtf16(kIndisponivel)));
    co_return {};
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
