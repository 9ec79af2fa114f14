/*
 * Turns a list of changes into the before and after text of each affected file without touching
 * the disk. caminhos checks the shape of the list first; planejar then applies the changes in list
 * order to a working copy, so a later change sees the result of an earlier one on the same path.
 * Any exception leaves the caller without a plan.
 */
#include "core/projetos/patch_estruturado.h"

#include "core/projetos/trecho_de_edicao.h"
#include "core/projetos/formato_texto.h"

using namespace Qt::StringLiterals;

namespace {

// A missing or null field reads as empty text; callers that must tell a missing field from an
// empty one ask json::campo as well.
QString textoDe(const Json& alteracao, const char* chave) {
    const Json* v = json::campo(alteracao, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

} // namespace

QStringList PatchEstruturado::caminhos(const Json& alteracoes) {
    if (!alteracoes.is_array() || alteracoes.empty())
        throw json::ErroDeFormato(QString(u"O patch precisa ter ao menos uma alteração."_s).toStdString());
    QStringList lista;
    for (const Json& a : alteracoes) {
        if (!a.is_object())
            throw json::ErroDeFormato(
                QString(u"Cada alteração do patch precisa ser um objeto."_s).toStdString());
        const QString caminho = textoDe(a, "caminho").trimmed();
        if (caminho.isEmpty())
            throw json::ErroDeFormato(QString(u"Toda alteração precisa informar o caminho."_s).toStdString());
        // Two changes to "a.txt" and " a.txt " give one entry. Paths are compared as text after
        // trimming, so "./a.txt" would be another entry.
        if (!lista.contains(caminho)) lista << caminho;
    }
    return lista;
}

QList<ArquivoDoPatch> PatchEstruturado::planejar(const Json& alteracoes,
                                                 const QHash<QString, std::optional<QString>>& atuais,
                                                 const QHash<QString, QString>& quebras) {
    const QStringList ordem = caminhos(alteracoes);
    QHash<QString, std::optional<QString>> estado;
    // A path that `atuais` lacks yields an empty optional and so counts as a file that does not
    // exist.
    for (const QString& c : ordem)
        estado.insert(c, atuais.value(c));
    for (const Json& a : alteracoes) {
        const QString caminho = textoDe(a, "caminho").trimmed();
        QString modo = textoDe(a, "modo").trimmed().toLower();
        // Only a missing "modo" means an edit; one that is present but blank falls through to the
        // invalid mode error.
        if (modo.isEmpty() && !json::campo(a, "modo")) modo = u"editar"_s;
        // A reference into the hash, so assigning to it updates the state the next change sees. It
        // stays valid because each path was inserted above and nothing is added in this loop.
        std::optional<QString>& atual = estado[caminho];
        if (modo == u"criar") {
            if (atual)
                throw json::ErroDeFormato(
                    QString(u"Não criei "_s + caminho + u": o arquivo já existe."_s).toStdString());
            if (!json::campo(a, "conteudo"))
                throw json::ErroDeFormato(
                    QString(u"Não criei "_s + caminho + u": faltou o conteúdo."_s).toStdString());
            atual = formato_texto::formatarTexto(textoDe(a, "conteudo"), std::nullopt,
                                                 quebras.value(caminho, formato_texto::kLf));
        } else if (modo == u"editar") {
            if (!atual)
                throw json::ErroDeFormato(
                    QString(u"Não editei "_s + caminho + u": o arquivo não existe."_s).toStdString());
            const QString antigo = textoDe(a, "trecho_antigo");
            if (antigo.isEmpty())
                throw json::ErroDeFormato(
                    QString(u"Não editei "_s + caminho + u": trecho_antigo não pode ser vazio."_s)
                        .toStdString());
            // The old passage must match exactly once: zero matches give no place to edit, and
            // with two the choice would be a guess.
            const auto trecho =
                trecho_de_edicao::localizarTrechoDeEdicao(*atual, antigo, textoDe(a, "trecho_novo"));
            if (trecho.quantidade() == 0)
                throw json::ErroDeFormato(QString(u"Não editei "_s + caminho +
                                                  u": o trecho antigo não foi encontrado. "_s + trecho.dica)
                                              .toStdString());
            if (trecho.quantidade() > 1)
                throw json::ErroDeFormato(
                    QString(u"Não editei "_s + caminho +
                            u": o trecho antigo aparece mais de uma vez. Inclua mais linhas de contexto."_s)
                        .toStdString());
            atual = trecho_de_edicao::aplicar(*atual, trecho, false);
        } else if (modo == u"remover") {
            if (!atual)
                throw json::ErroDeFormato(
                    QString(u"Não removi "_s + caminho + u": o arquivo não existe."_s).toStdString());
            // The path now counts as absent, so a later "criar" for it in the same patch is
            // accepted.
            atual.reset();
        } else {
            throw json::ErroDeFormato(
                QString(u"Modo inválido em "_s + caminho + u": use criar, editar ou remover."_s)
                    .toStdString());
        }
    }
    QList<ArquivoDoPatch> plano;
    for (const QString& c : ordem) {
        const std::optional<QString> antes = atuais.value(c);
        const std::optional<QString>& depois = estado[c];
        // Compares the two ends, not the steps: a file created and then removed, or edited and
        // edited back, drops out of the plan.
        if (antes != depois) plano << ArquivoDoPatch{c, antes, depois};
    }
    return plano;
}
