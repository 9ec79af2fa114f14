#pragma once

// Finding and reading the local histories of three command-line coding assistants under
// the home folder, read-only, into conversations from outside (`ConversaDeFora`): their
// visible falas, a title and a stable identity, so importing the same history again
// finds the same conversation. Writing them is the central state's (app_state/importacao).

#include "core/conversas/falas_importadas.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A source that has history files here.
struct FonteDeImportacao {
    QString id;
    QString nome;
    int arquivos = 0;
};

// One conversation read from another assistant's history.
struct ConversaDeFora {
    QString fonte;
    QString nomeDaFonte;
    QString titulo;
    QString caminho;
    // The session id the other assistant wrote, else the content signature.
    QString id;
    // Without a session id: the content signature of the legacy reading.
    std::optional<QString> idLegado;
    QDateTime modificadaEm;
    QList<Fala> falas;

    QString assinaturaConteudo() const { return assinatura(falas); }
    // `id` trimmed and lower-cased, else the content signature.
    QString chaveEstavel() const;
    // SHA-256 (64 lower-case hex digits) of role, U+0000 and the text with white space
    // runs made one space, per fala, joined by U+0001.
    static QString assinatura(const QList<Fala>& falas);
    static QString normalizar(const QString& texto);
};

class Importador {
public:
    // One known source, built anew on each use.
    struct _Fonte {
        QString id;
        QString nome;
        QStringList pastas;
        QStringList extensoes;
    };

    Importador() = default;

    // The sources with at least one matching file, in source order, each with all its files counted.
    QCoro::Task<QList<FonteDeImportacao>> procurar() const;
    // The conversations of the 500 most recently modified files of a source (files without
    // a fala or that cannot be read are left out); an unknown id gives none.
    QCoro::Task<QList<ConversaDeFora>> ler(QString fonte) const;

    // The import id of a conversation for an account: "imp-" + 40 hex digits.
    static QString idLocal(const ConversaDeFora& conversa, std::optional<QString> conta = std::nullopt);
    // Every id an earlier import of the conversation may be stored under, newest form first.
    static QStringList idsCompativeis(const ConversaDeFora& conversa, const QString& conta);

    // HOME, or "/" when it is not set.
    static QString homeParaTeste();
    static QList<_Fonte> fontesParaTeste();
    // White space runs made one space, trimmed, cut to 60 characters followed by "...".
    static QString resumoParaTeste(const QString& texto);
    static constexpr int kArquivosPorLeitura = 500;
    // A ".json" history read whole is refused past this size; a JSON line past this one is
    // skipped.
    static constexpr qint64 kMaximoDoArquivoJson = 64 * 1024 * 1024;
    static constexpr qint64 kMaximoDaLinha = 16 * 1024 * 1024;

private:
    static QString _idComChave(const QString& fonte, const QString& chave,
                               const std::optional<QString>& conta);
    static QStringList _arquivosDe(const _Fonte& fonte);

    // One file: ".json" read whole, anything else as JSON lines; none on failure or without falas.
    static std::optional<ConversaDeFora> _lerArquivo(const _Fonte& fonte, const QString& caminho);
};
