#pragma once

// A read-only reader confined to one local folder: what a mention or a plan read may see
// of a project. Paths are relative to the root, must be publishable, may not leave the
// root once links are resolved, and binary or oversized files are refused. Failures are
// json::ErroDeFormato with a code: "reference_blocked", "reference_outside_project",
// "reference_binary", "reference_too_large", "reference_changed". A reader has 5 s from
// its opening for all its work; past that every call fails with the time-out
// "reference_timeout" (a std::runtime_error), and a look at the disk that outlasts what is
// left fails the same way.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>

struct ReferenciaLocal {
    QString caminho; // relative to the root
    bool pasta = false;
    qint64 tamanho = 0;
};

class LeitorLocalDeReferencias {
public:
    static constexpr qint64 kMaximoDeBytes = 409'600;
    // Listing bounds: folders visited, entries returned, directory entries examined,
    // folders waiting.
    static constexpr int kPastasVisitadas = 24, kEntradas = 200, kExaminadas = 1'200, kPastasEsperando = 100;
    // The reader's time budget, from its opening.
    static constexpr qint64 kPrazoMs = 5'000;

    // Throws "reference_outside_project" for an empty or relative root.
    static QCoro::Task<LeitorLocalDeReferencias> abrir(QString raiz);

    const QString& raiz() const { return _raiz; }
    const QString& raizCanonica() const { return _raizCanonica; }

    // The file's UTF-8 text, of at most `maxBytes` (kMaximoDeBytes with the first form).
    QCoro::Task<QString> ler(QString caminho) const { return ler(std::move(caminho), kMaximoDeBytes); }
    QCoro::Task<QString> ler(QString caminho, qint64 maxBytes) const;
    // The entries under a folder ("." for the root), breadth first, within the bounds.
    QCoro::Task<QList<ReferenciaLocal>> listar(QString pasta, bool recursivo) const;

    // Milliseconds left of the budget; throws the time-out when none is left.
    qint64 restante() const;

    // The resolved absolute path of `caminho` inside the root; throws when it leaves it.
    QString canonico(const QString& caminho) const;

    // Test-only: called on the reading thread with the file's real path between the read
    // and the second look at the file.
    static std::function<void(const QString&)>& depoisDaLeituraParaTeste();

private:
    QString _raiz;
    QString _raizCanonica;
    // When the reader was opened (the system clock, milliseconds).
    qint64 _abertoEm = 0;
};
