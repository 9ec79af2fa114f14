#pragma once

// The preferences back-end of the settings store: typed values (bool, 64-bit
// integer, double, text, list of texts) loaded into memory when opened, synchronous
// reads, writes that change memory at once and are persisted asynchronously to one
// JSON file written atomically (owner-only mode), reporting success.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <variant>

using ValorDePreferencia = std::variant<bool, qint64, double, QString, QStringList>;

class Preferencias : public QObject {
    Q_OBJECT
public:
    // Loads every value of the file. A missing file gives an empty store; a file that
    // does not decode is copied aside and the store starts empty; a file that exists
    // but cannot be read fails the opening, so it is never overwritten.
    static QCoro::Task<std::unique_ptr<Preferencias>> abrir(QString caminho);

    const QString& caminho() const { return _caminho; }

    // Reads give none for a missing key and for a value of another type.
    std::optional<bool> lerBool(const QString& chave) const;
    std::optional<qint64> lerInteiro(const QString& chave) const;
    std::optional<double> lerDouble(const QString& chave) const;
    std::optional<QString> lerTexto(const QString& chave) const;
    std::optional<QStringList> lerLista(const QString& chave) const;
    const ValorDePreferencia* valor(const QString& chave) const;

    bool contem(const QString& chave) const { return _valores.count(chave) > 0; }
    // Every key, in ascending text order.
    QStringList chaves() const;
    // Every value as one JSON object (key to value), for migrations that look at all.
    Json retrato() const;

    // Memory changes at once; the file follows. Changes made in the same turn of the
    // event loop are written together. A double that is not finite is refused.
    QCoro::Task<bool> gravar(QString chave, ValorDePreferencia valor);
    QCoro::Task<bool> remover(QString chave);

    // Writes of every store of the process still on their way to the file (a test
    // program lets them end before it exits).
    static int gravacoesEmCurso();

    // Writes of the file since the store was opened (failed ones too).
    int gravacoesDoArquivo() const { return _gravacoesDoArquivo; }

    // While held, writes wait before the file (memory still changes at once): a test holds
    // a caller at its first write to see what others read meanwhile.
    void reterGravacoesParaTeste(bool reter) { _retidasParaTeste = reter; }

private:
    explicit Preferencias(QString caminho) : _caminho(std::move(caminho)) {}
    QCoro::Task<bool> _persistir(quint64 versao);
    QByteArray _serializar() const;

    QString _caminho;
    std::map<QString, ValorDePreferencia> _valores;
    quint64 _versao = 0;        // bumped by every change
    quint64 _versaoGravada = 0; // the newest change known to be on disk
    bool _gravando = false;
    int _gravacoesDoArquivo = 0;
    bool _retidasParaTeste = false;
};
