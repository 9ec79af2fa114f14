#pragma once

// Where the note vault's notes live. Every path crossing this interface is relative to the
// vault root with "/" separators and was already cleaned by the vault; the folder kind opens
// every path through the fence (core/nucleo/cerca), so it stays beneath the root at the moment
// it is opened, links included. A storage object holds only its root: the vault makes a new
// one for every tool call.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

// One note found by a listing.
struct ItemDoCofre {
    // Relative to the root, "/" separators.
    QString caminho;
    // Milliseconds since the epoch; 0 when the provider gives none.
    qint64 modificado = 0;
};

enum class ModoGravacao { criar, substituir };

// Any failure of the storage: its text is a ready sentence.
class ErroDoCofre : public std::runtime_error {
public:
    explicit ErroDoCofre(const QString& mensagem) : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// A path that would leave the vault.
class CaminhoForaDoCofre : public ErroDoCofre {
public:
    using ErroDoCofre::ErroDoCofre;
};

class ArmazemDoCofre {
public:
    virtual ~ArmazemDoCofre() = default;
    // Every note, in the order the walk meets them.
    virtual QCoro::Task<QList<ItemDoCofre>> listar() = 0;
    // Afterwards the note holds exactly `texto`.
    virtual QCoro::Task<> gravar(QString caminho, QString texto, ModoGravacao modo) = 0;
    // Anything (note or folder) at the path.
    virtual QCoro::Task<bool> existe(QString caminho) = 0;
    // A file of the vault's own settings folder, by its base name.
    virtual QCoro::Task<QString> lerConfiguracao(QString nome) = 0;
    virtual QCoro::Task<QString> ler(QString caminho) = 0;

    static constexpr int kMaximoDeNotas = 20'000;
    static constexpr qint64 kMaximoDeBytes = 5'242'880;
};

// A vault in a local folder.
class ArmazemPasta : public ArmazemDoCofre {
public:
    explicit ArmazemPasta(QString raiz) : _raiz(std::move(raiz)) {}
    QCoro::Task<QList<ItemDoCofre>> listar() override;
    QCoro::Task<> gravar(QString caminho, QString texto, ModoGravacao modo) override;
    QCoro::Task<bool> existe(QString caminho) override;
    QCoro::Task<QString> lerConfiguracao(QString nome) override;
    QCoro::Task<QString> ler(QString caminho) override;

private:
    QString _raiz;
};

// A vault the system exposes as a document-provider location ("content://…"), reached
// through the storage method channel. This desktop serves no such channel: every call fails.
class ArmazemAndroid : public ArmazemDoCofre {
public:
    explicit ArmazemAndroid(QString uri) : _uri(std::move(uri)) {}
    QCoro::Task<QList<ItemDoCofre>> listar() override;
    QCoro::Task<> gravar(QString caminho, QString texto, ModoGravacao modo) override;
    QCoro::Task<bool> existe(QString caminho) override;
    QCoro::Task<QString> lerConfiguracao(QString nome) override;
    QCoro::Task<QString> ler(QString caminho) override;

    static QString nomeDoCanal();

private:
    QString _uri;
};
