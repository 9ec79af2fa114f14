#pragma once

// Who a notice comes from, and the round 128 × 128 picture of that sender: a photo, an
// asset, an icon glyph or the initials, with an optional badge letter. Pictures are
// written once per distinct sender as PNG files in a private folder of the app's own data,
// cleared of an earlier run's files at the first picture of a run.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct IconeDoAviso {
    char32_t codigo = 0;
    QString familia;
    QString pacote; // empty when the font has no package
};

struct RemetenteDoAviso {
    QString nome;
    QString chave;       // stable identity; picks the background colour
    QString letraDoSelo; // empty: no badge
    std::optional<QByteArray> foto;
    std::optional<QString> asset;
    std::function<QCoro::Task<std::optional<QByteArray>>()> carregarFoto;
    std::optional<IconeDoAviso> icone;
    std::optional<QRgb> corDeFundo;
};

// The notices hold the process's own (`Notificacoes::avatares`); a test may make its own.
class AvataresDosAvisos {
public:
    AvataresDosAvisos();

    // The PNG file of the sender's picture; fails when rendering fails or the cache was
    // cleared meanwhile ("conta alterada").
    QCoro::Task<QString> preparar(RemetenteDoAviso remetente);
    // PNG bytes of the 128 × 128 picture.
    static QCoro::Task<QByteArray> renderizar(RemetenteDoAviso remetente);
    // Forgets every file and deletes them and the folder.
    QCoro::Task<> limpar();

    static QString chaveParaTeste(const RemetenteDoAviso& r);
    int quantidadeProntosParaTeste() const { return int(_ordem.size()); }

    ~AvataresDosAvisos();

private:
    QCoro::Task<QString> _gerar(QString chave, RemetenteDoAviso remetente);

    // The folder once the first picture made it ready; empty before.
    QString _pasta;
    QHash<QString, QString> _prontos;
    QStringList _ordem; // insertion order of _prontos
    QHash<QString, QFuture<QString>> _emCurso;
    qint64 _geracao = 0;
};
