#pragma once

// The round avatar of a person: the photo given as bytes, else the person's photo on the team
// server (fetched with the team credential, decoded at three times the size and kept per
// address and width), else the initial of the name on a colour picked from the person's id.

#include "core/base/json.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

class FotoDaPessoa : public QWidget {
    Q_OBJECT
public:
    struct Dados {
        QString nome;
        // Photo path on the team server, or "".
        QString foto;
        // The colour key when not empty.
        QString id;
        // Preferred when not empty.
        QByteArray bytes;
        qreal tamanho = 40;
        bool online = false;
        std::optional<QIcon> icone;
    };

    explicit FotoDaPessoa(Dados dados, QWidget* pai = nullptr);

    static constexpr QRgb kCorOnline = 0xFF22C55E;
    // The person's colour (conversa_entre_pessoas::corDaPessoa).
    static QColor corDe(const QString& chave);
    // The first character of the trimmed name, upper-cased; "?" for a blank name.
    static QString inicialDe(const QString& nome);
    // The online dot: 0.3 of the size, kept between 8 and 14.
    static qreal diametroDoOnline(qreal tamanho);
    // The width a network photo is decoded at: three times the size.
    static int larguraDeDecodificacao(qreal tamanho);
    // The address of a team photo, only when `foto` is a plain "/zu/equipe/foto/<name>"
    // reference (an optional "v" version in its query) and the base is https without user
    // information (http only to this machine's loopback); the result keeps the base's
    // origin, so the key that goes with it never leaves for another host.
    static std::optional<QUrl> enderecoDaFoto(const QString& baseUrl, const QString& foto);

    const Dados& dados() const { return _dados; }
    // The image drawn now (the photo once decoded), null while the initial shows.
    const QImage& imagem() const { return _imagem; }
    // Forgets the photos kept by address and width.
    static void esquecerFotosParaTeste();
    static int buscasParaTeste();

    QSize sizeHint() const override;

Q_SIGNALS:
    void imagemMudou();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _buscar(const QUrl& endereco, const QString& chave);
    static QCoro::Task<> _baixar(QUrl endereco, QString chave, int largura, QString foto);

    Dados _dados;
    QImage _imagem;
};

// A few people as overlapping rings, 0.62 of a size apart, and "+N" for the rest.
class PilhaDeAvatares : public QWidget {
    Q_OBJECT
public:
    PilhaDeAvatares(QList<QWidget*> avatares, int total, qreal tamanho, QWidget* pai = nullptr);
    // "+N" when more people than avatars, else "".
    static QString textoDoResto(int mostrados, int total);
    QString resto() const { return _resto; }
    int mostrados() const { return _mostrados; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<QWidget*> _avatares;
    QString _resto;
    int _mostrados = 0;
    qreal _tamanho = 0;
};

// The first `maximo` of `pessoas` (objects with "nome", "foto", "id") over a total (the list's
// length when absent or below it).
class PilhaDeFotos : public PilhaDeAvatares {
    Q_OBJECT
public:
    PilhaDeFotos(const QList<Json>& pessoas, qreal tamanho, int maximo,
                 std::optional<int> total = std::nullopt, QWidget* pai = nullptr);
};
