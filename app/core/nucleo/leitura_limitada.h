#pragma once

// Reads of bytes that came from outside, each with a ceiling its caller gives (there is no
// default): from a descriptor (the fence's), from an open QIODevice read to its end, and an
// accumulator for pieces that arrive one at a time (process output, WebSocket messages,
// SSE). More than the ceiling is an error (LeituraExcedida, or the accumulator's explicit
// "excedeu" state), never a shorter text the caller would take for the whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <stdexcept>

class QIODevice;

namespace nucleo {

// A read that met more than its ceiling allows.
class LeituraExcedida : public std::runtime_error {
public:
    LeituraExcedida(qint64 teto, QString origem);
    qint64 teto() const { return _teto; }
    // What was being read (a path, a channel's name), as the caller named it.
    const QString& origem() const { return _origem; }
    // For people (interface thread).
    QString frase() const;

private:
    qint64 _teto;
    QString _origem;
};

// A read the system refused, or one that would have had to wait for a writer.
class FalhaDeLeitura : public std::runtime_error {
public:
    FalhaDeLeitura(QString origem, int erro);
    const QString& origem() const { return _origem; }
    // The system's error number (EAGAIN: nothing to read yet on a non-blocking descriptor).
    int erro() const { return _erro; }
    QString frase() const;

private:
    QString _origem;
    int _erro;
};

// Every byte of `fd` from where it stands to its end, at most `teto` (0 or more). More throws
// LeituraExcedida (at most teto + 1 bytes are read to know it). A non-blocking descriptor
// with nothing to read yet throws FalhaDeLeitura(EAGAIN): the read never waits for a writer.
QByteArray lerDescritor(int fd, qint64 teto, const QString& origem = {});

// Everything an open device holds, read to its end (a file, a buffer, the channel of a
// finished process, a finished reply), at most `teto`. A sequential device that is still
// receiving is read as far as it holds now: streams belong to the Acumulador.
QByteArray lerDispositivo(QIODevice& dispositivo, qint64 teto, const QString& origem = {});

// What a device holds now, at most `teto` bytes. Qt's read(n) makes an n-byte buffer before
// it reads, so a stream read with its ceiling costs a ceiling-sized allocation for every few
// bytes that arrive; a sequential device is asked only for what it says it holds (a few KB
// when it says nothing, for one that cannot tell).
QByteArray lerPedaco(QIODevice& dispositivo, qint64 teto);

// Pieces collected under a ceiling. Once a piece would pass it the accumulator keeps what it
// had, refuses every later piece and says so; the caller then stops the source.
class Acumulador {
public:
    explicit Acumulador(qint64 teto, QString origem = {});

    // Adds the piece; false once the ceiling has been passed (this piece included).
    bool acrescentar(QByteArrayView pedaco);
    // Reads what the device holds now, never more than one byte past the ceiling; false once
    // passed. Qt may still hold more in the device's own buffer: the caller closes it.
    bool lerDe(QIODevice& dispositivo);

    bool excedeu() const { return _excedeu; }
    qint64 teto() const { return _teto; }
    qint64 tamanho() const { return _bytes.size(); }
    // The bytes kept so far; after excedeu(), only a beginning.
    const QByteArray& parcial() const { return _bytes; }
    // The whole bytes, taken out; throws LeituraExcedida when the ceiling was passed.
    QByteArray tomar();
    void limpar();

private:
    qint64 _teto;
    QString _origem;
    QByteArray _bytes;
    bool _excedeu = false;
};

// Limits of a reading by lines: both must be given.
struct LimitesDeLinha {
    // Bytes of one line, its end excluded.
    qint64 tetoDaLinha;
    // Bytes of the whole reading, line ends included.
    qint64 tetoTotal;
};

// One line of a stream, its end ("\n") taken off.
struct Linha {
    QByteArray bytes;
    // The line ran past its ceiling: only its beginning is here, the rest up to its end was
    // read and dropped.
    bool cortada = false;
    // The stream ended with these bytes and no end of line after them.
    bool semFim = false;
};

// Pieces of a stream cut into lines under a ceiling per line and one for the whole. A line
// never keeps more than its ceiling however long it runs (an overlong line is delivered cut,
// once its end comes); once a piece would pass the total ceiling that piece and every later
// one are refused, and the caller stops the source.
class LeitorDeLinhas {
public:
    explicit LeitorDeLinhas(LimitesDeLinha limites);

    // Takes the piece, handing each line it completes to `aoLinha`; false once the total
    // ceiling has been passed (this piece refused whole).
    bool acrescentar(QByteArrayView pedaco, const std::function<void(Linha)>& aoLinha);
    // The end of the stream: the bytes left without an end of line, flagged so, when there
    // are any (also after the ceiling was passed: they were read within it). Once.
    void terminar(const std::function<void(Linha)>& aoLinha);

    bool excedeu() const { return _excedeu; }
    // Bytes taken so far, line ends included.
    qint64 lidos() const { return _lidos; }
    // Bytes of the unfinished line held now: never more than the line's ceiling.
    qint64 retidos() const { return _linha.size(); }

private:
    LimitesDeLinha _limites;
    QByteArray _linha;
    bool _cortada = false;
    bool _excedeu = false;
    bool _terminado = false;
    qint64 _lidos = 0;
};

} // namespace nucleo
