#pragma once

// The model makers' logo pictures of the local AI screens: loaded once per process from the
// folder "logos" of the local AI folder or from the catalogue service, kept in memory, and
// shared between every control that shows the same path. Without a picture a model shows a
// tile in a colour of its own with its initials.

#include "ia_local/catalogo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class LogosDaIaLocal : public QObject {
    Q_OBJECT
public:
    LogosDaIaLocal();

    // The folder "logos" of the local AI folder; none until the catalogue first loads.
    std::optional<QString> pasta;
    // False in the toolkit's test runs: nothing is downloaded then.
    bool baixarPermitido = true;
    // The largest picture taken.
    static constexpr qint64 kTeto = 262'144;

    // The picture's bytes, or none; one path is never loaded twice at the same time, and a
    // path that gave nothing once is not tried again in this process.
    QCoro::Task<std::optional<QByteArray>> carregar(QString caminho);
    std::optional<QByteArray> emMemoria(const QString& caminho) const;
    bool tentouSemSucesso(const QString& caminho) const;
    // "https://api.<house domain>/ia-local/".
    static QString base();
    static bool pareceImagemParaTeste(const QByteArray& bytes);

Q_SIGNALS:
    void _carregou(QString caminho);

private:
    QCoro::Task<std::optional<QByteArray>> _carregarUm(QString caminho);
    QHash<QString, std::optional<QByteArray>> _memoria;
    QHash<QString, bool> _emVoo;

    static QCoro::Task<std::optional<QByteArray>> _baixar(QString endereco);

    // Test-only: forgets every picture.
    void _esquecerParaTeste();
};

namespace logos {

// The built-in catalogue's family of that id, or none.
std::optional<FamiliaDoCatalogo> familiaDaReserva(const QString& id);
// A colour of the fallback palette, the same for a name in any case.
quint32 corDeReserva(const QString& nome);
// The family name a model's name shows ("DeepSeek", "Qwen", … or empty).
QString familiaPeloNome(const QString& nome);
// One or two capital letters, or the first character, or "?" for an empty name.
QString iniciais(const QString& nome);

} // namespace logos
