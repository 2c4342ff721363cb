#include "scpi_instrument.h"

#include <cmath>

#include "display.h"
#include "session.h"

namespace zt::scpi {

namespace {

using Reply = Instrument::Reply;

Reply Answer(std::string text) { return {Reply::Kind::Done, std::move(text)}; }
Reply Silent() { return {Reply::Kind::Done, std::nullopt}; }

// The parameter count a command takes; a wrong count is queued.
bool Count(const Command& c, std::size_t n, ErrorQueue& errors) {
  if (c.params.size() < n) {
    errors.push(kMissingParameter);
    return false;
  }
  if (c.params.size() > n) {
    errors.push(kParameterNotAllowed);
    return false;
  }
  return true;
}

bool IsWord(const Parameter& p, std::string_view pattern) {
  return p.kind == Parameter::Kind::Character && MatchMnemonic(pattern, p.text);
}

std::string Bool(bool on) { return on ? "1" : "0"; }

const char* ModelName(std::uint8_t model) {
  switch (model) {
    case kZT40: return "ZT40";
    case kZT41: return "ZT41";
    case kZT42: return "ZT42";
    default: return "0";
  }
}

const char* PrimaryWord(std::uint8_t code) {
  switch (code) {
    case rlc_code::kPrimaryR: return "R";
    case rlc_code::kPrimaryL: return "L";
    case rlc_code::kPrimaryZ: return "Z";
    case rlc_code::kPrimaryC:
    case 5:  // the large-capacitance choices measure C too
    case 6: return "C";
    default: return "NONE";
  }
}

const char* SecondaryWord(std::uint8_t code) {
  switch (code) {
    case rlc_code::kSecondaryR: return "R";
    case rlc_code::kSecondaryQ: return "Q";
    case rlc_code::kSecondaryD: return "D";
    case rlc_code::kSecondaryAngle: return "THETA";
    default: return "NONE";
  }
}

// Items of the primary and secondary menus by their letter; item 0 is the
// automatic choice.
std::optional<int> PrimaryItem(const Parameter& p) {
  if (IsWord(p, "AUTO")) return 0;
  if (IsWord(p, "R")) return 1;
  if (IsWord(p, "C")) return 2;
  if (IsWord(p, "L")) return 3;
  if (IsWord(p, "Z")) return 4;
  return std::nullopt;
}

std::optional<int> SecondaryItem(const Parameter& p) {
  if (IsWord(p, "AUTO")) return 0;
  if (IsWord(p, "R")) return 1;
  if (IsWord(p, "Q")) return 2;
  if (IsWord(p, "D")) return 3;
  return std::nullopt;
}

// A number within a part per million of a value the meter offers.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::fabs(b); }

// A mnemonic where a number belongs queues a data type error; a number
// where none of the meter's values is, data out of range.
std::optional<double> Number(const Parameter& p, Unit unit, ErrorQueue& errors) {
  const NumberResult n = NumberOf(p, unit);
  if (n.error) {
    errors.push(n.error);
    return std::nullopt;
  }
  return n.value;
}

}  // namespace

std::string FormatFetch(const FetchFields& f) {
  std::string text = FormatNumber(f.primary) + "," + FormatNumber(f.secondary) + "," + std::to_string(f.status);
  if (f.bin) text += "," + std::to_string(*f.bin);
  return text;
}

FetchFields FetchOfReading(const MeterReading& r) {
  FetchFields f;
  f.status = kFetchValid;
  if (r.primary.valid()) f.primary = r.primary.value;
  if (r.secondary.valid()) f.secondary = r.secondary.value;
  if ((r.primary.valid() && r.primary.bound != Bound::Exact) ||
      (r.secondary.valid() && r.secondary.bound != Bound::Exact))
    f.status = kFetchOverRange;
  return f;
}

// clang-format off
const Instrument::Entry Instrument::kTable[] = {
    {"*IDN", nullptr, &Instrument::idn},
    {"*RST", &Instrument::rst, nullptr},
    {"*CLS", &Instrument::cls, nullptr},
    {"*ESR", nullptr, &Instrument::esr},
    {"*OPC", &Instrument::opc, &Instrument::opcQuery},
    {"*WAI", &Instrument::wai, nullptr},
    {"SYSTem:ERRor[:NEXT]", nullptr, &Instrument::systErr},
    {"SYSTem:VERSion", nullptr, &Instrument::systVers},
    {"SYSTem:BEEPer:STATe", &Instrument::setBeeper, &Instrument::beeper},
    {"FETCh[:IMPedance]", nullptr, &Instrument::fetch},
    {"READ[:IMPedance]", nullptr, &Instrument::read},
    {"[SENSe:]FREQuency[:CW]", &Instrument::setFreq, &Instrument::freq},
    {"[SENSe:]FREQuency:AUTO", &Instrument::setFreqAuto, &Instrument::freqAuto},
    {"[SOURce:]VOLTage[:LEVel]", &Instrument::setVolt, &Instrument::volt},
    {"[SOURce:]VOLTage:AUTO", &Instrument::setVoltAuto, &Instrument::voltAuto},
    {"[SENSe:]FUNCtion:IMPedance[:TYPE]", &Instrument::setImpedance, &Instrument::impedance},
    {"[SENSe:]FUNCtion:IMPedance:AUTO", &Instrument::setImpedanceAuto, &Instrument::impedanceAuto},
    {"[SENSe:]FUNCtion:CIRCuit", &Instrument::setCircuit, &Instrument::circuit},
    {"[SENSe:]FUNCtion:CIRCuit:AUTO", &Instrument::setCircuitAuto, &Instrument::circuitAuto},
    {"SOURce:RESistance", &Instrument::setSource, &Instrument::source},
    {"SOURce:RESistance:AUTO", &Instrument::setSourceAuto, &Instrument::sourceAuto},
    {"SAMPle:TIMer", &Instrument::setInterval, &Instrument::interval},
    {"HOLD[:STATe]", &Instrument::setHold, &Instrument::hold},
    {"LOG[:STATe]", &Instrument::setLogState, &Instrument::logState},
    {"LOG:COUNt", nullptr, &Instrument::logCount},
    {"COMParator:BIN:COUNt[:DATA]", nullptr, &Instrument::binCounts},
};
// clang-format on

Instrument::Instrument(Session& session, QString version, QObject* parent)
    : QObject(parent), session_(session), version_(std::move(version)) {
  connect(&session_.meter(), &MeterState::rlcReading, this, &Instrument::readingShown);
  connect(&session_.meter(), &MeterState::readingsStale, this, [this] { lastReading_.reset(); });
  // The meter's state has taken the frame by now (it was connected first).
  connect(&session_.link(), &MeterLink::frameReceived, this, [this] { modelKnown_ = true; });
  connect(&session_.link(), &MeterLink::linkCameUp, this, [this] { modelKnown_ = false; });
  connect(&session_.link(), &MeterLink::linkWentDown, this, &Instrument::linkDown);
  connect(&session_.link(), &MeterLink::linkCleared, this, [this] {
    if (!session_.link().linkUp()) linkDown();
  });
  connect(&session_.recorder(), &Recorder::rowWritten, this, [this](const LogRow&) { ++rows_; });
  connect(&session_.recorder(), &Recorder::rowsReset, this, [this] { rows_ = 0; });
}

Reply Instrument::execute(const Command& command, ErrorQueue& errors) {
  for (const Entry& e : kTable) {
    if (!MatchHeader(e.pattern, command)) continue;
    const Handler h = command.query ? e.query : e.set;
    if (!h) break;  // "*IDN" without '?', "FETC" without '?'
    return (this->*h)(command, errors);
  }
  errors.push(kUndefinedHeader);
  return Silent();
}

// ---------------------------------------------------------------- IEEE 488.2

Reply Instrument::idn(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const MeterLink& link = session_.link();
  QString where;
  if (link.transport() == LinkTransport::Ble)
    where = link.bleMeterId();
  else if (link.portOpen())
    where = link.portName();
  if (where.isEmpty()) where = QStringLiteral("0");
  // Commas would split the field.
  where.replace(QLatin1Char(','), QLatin1Char('_'));
  return Answer(std::string(kMaker) + "," + (modelKnown_ ? ModelName(session_.meter().model()) : "0") + "," +
                where.toStdString() + "," + version_.toStdString());
}

Reply Instrument::rst(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors) || !canSend(errors)) return Silent();
  // The window's "По умолчанию": the defaults shown and sent.
  session_.meter().loadDefaults();
  return sent();
}

Reply Instrument::cls(const Command& c, ErrorQueue& errors) {
  if (Count(c, 0, errors)) errors.clear();
  return Silent();
}

Reply Instrument::esr(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(std::to_string(errors.takeEsr()));
}

Reply Instrument::opc(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  if (settingsPending_) return {Reply::Kind::AwaitSettled, std::nullopt};
  errors.setEsr(kEsrOperationComplete);
  return Silent();
}

Reply Instrument::opcQuery(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  if (settingsPending_) return {Reply::Kind::AwaitSettled, std::nullopt};
  return Answer("1");
}

Reply Instrument::wai(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  if (settingsPending_) return {Reply::Kind::AwaitSettled, std::nullopt};
  return Silent();
}

std::optional<std::string> Instrument::settledAnswer(const Command& c, ErrorQueue& errors, bool timedOut) {
  if (timedOut) errors.push(kDataStale, "the meter did not answer the settings sent");
  if (!c.common || c.path.empty() || c.path.front() != "OPC") return std::nullopt;  // *WAI
  if (c.query) return "1";
  errors.setEsr(kEsrOperationComplete);
  return std::nullopt;
}

Reply Instrument::systErr(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(errors.popFormatted());
}

Reply Instrument::systVers(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer("1999.0");
}

// ---------------------------------------------------------------- measurement

FetchFields Instrument::currentFetch(ErrorQueue& errors) const {
  FetchFields f;
  if (!linked()) {
    f.status = kFetchNoLink;
    errors.push(kHardwareMissing, "no link to the meter");
  } else if (session_.meter().asleep()) {
    f.status = kFetchAsleep;
    errors.push(kDataStale, "the meter is asleep");
  } else if (!lastReading_) {
    f.status = kFetchNoReading;
    errors.push(kDataStale, "no reading from the meter");
  } else {
    f = FetchOfReading(*lastReading_);
  }
  const Recorder& recorder = session_.recorder();
  if (recorder.grading()) {
    const bool measured = f.status == kFetchValid || f.status == kFetchOverRange;
    f.bin = measured && recorder.lastGrade() ? recorder.lastGrade()->bin : kBinOut;
  }
  return f;
}

Reply Instrument::fetch(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(FormatFetch(currentFetch(errors)));
}

Reply Instrument::read(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  // Without a link no reading can come: the answer is given at once.
  if (!linked()) return Answer(FormatFetch(currentFetch(errors)));
  return {Reply::Kind::AwaitReading, std::nullopt};
}

std::string Instrument::readAnswer(ErrorQueue& errors, bool timedOut) {
  if (timedOut && linked()) {
    FetchFields f;
    f.status = session_.meter().asleep() ? kFetchAsleep : kFetchNoReading;
    errors.push(kDataStale, "no reading within the wait");
    return FormatFetch(f);
  }
  return FormatFetch(currentFetch(errors));
}

void Instrument::readingShown(const MeterReading& reading) {
  lastReading_ = reading;
  modelKnown_ = true;
  emit readingArrived();
  if (settingsPending_) {
    settingsPending_ = false;
    emit settled();
  }
}

void Instrument::linkDown() {
  lastReading_.reset();
  modelKnown_ = false;
  emit readingsEnded();
  if (settingsPending_) {
    settingsPending_ = false;
    emit settled();
  }
}

// ---------------------------------------------------------------- settings

bool Instrument::linked() const { return session_.link().linkUp() || lastReading_.has_value(); }

std::uint8_t Instrument::model() const { return session_.meter().model(); }

const MeterSettings& Instrument::confirmed(ErrorQueue& errors) const {
  if (lastReading_) return lastReading_->settings;
  errors.push(kDataStale, "not confirmed by the meter");
  return session_.meter().settings();
}

bool Instrument::canSend(ErrorQueue& errors) const {
  if (!session_.link().linkUp()) {
    errors.push(kHardwareMissing, "no link to the meter");
    return false;
  }
  if (session_.meter().mode() != WorkMode::Measuring) {
    errors.push(kSettingsConflict, "profile editing is on");
    return false;
  }
  return true;
}

Reply Instrument::sent() {
  settingsPending_ = true;
  return Silent();
}

Reply Instrument::choose(Menu menu, int item, ErrorQueue& errors) {
  if (!canSend(errors)) return Silent();
  // The lists are those of the model in use: an item past its list is a
  // value this meter does not have.
  if (item < 0 || item >= session_.meter().view().menu(menu).items.size()) {
    errors.push(kDataOutOfRange, "not on this model");
    return Silent();
  }
  session_.meter().chooseMenuItem(menu, item);
  return sent();
}

Reply Instrument::setFreq(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  if (IsWord(c.params[0], "AUTO")) return choose(Menu::Frequency, 0, errors);
  const std::optional<double> hz = Number(c.params[0], Unit::Hertz, errors);
  if (!hz) return Silent();
  const int items = int(session_.meter().view().menu(Menu::Frequency).items.size());
  for (int item = 1; item < items && item < 15; ++item)
    if (Near(*hz, FrequencyOfIndex(item, 1, model()).hz)) return choose(Menu::Frequency, item, errors);
  errors.push(kDataOutOfRange, "not a frequency of this model");
  return Silent();
}

Reply Instrument::freq(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const MeterSettings& s = confirmed(errors);
  if (lastReading_) return Answer(FormatNumber(lastReading_->noTestFrequency ? 0 : lastReading_->testFreqHz));
  const TestFrequency f = FrequencyOfIndex(s.FreqCode, s.FreqCode, model());
  return Answer(FormatNumber(f.none ? 0 : f.hz));
}

Reply Instrument::setFreqAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (on.value) return choose(Menu::Frequency, 0, errors);
  // Off: the frequency in use stays, now chosen by hand.
  const std::uint8_t code = confirmed(errors).FreqCode;
  return choose(Menu::Frequency, code >= 1 ? code : 4, errors);
}

Reply Instrument::freqAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(confirmed(errors).FreqAuto == 1));
}

Reply Instrument::setVolt(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  if (IsWord(c.params[0], "AUTO")) return choose(Menu::Level, 0, errors);
  const std::optional<double> v = Number(c.params[0], Unit::Volt, errors);
  if (!v) return Silent();
  // Level item i stores level code i on every model.
  const int items = int(session_.meter().view().menu(Menu::Level).items.size());
  for (int item = 1; item < items; ++item) {
    const TestLevel level = TestLevelOf(std::uint8_t(item), model());
    if (level.valid() && level.rms && Near(*v, level.volts)) return choose(Menu::Level, item, errors);
  }
  errors.push(kDataOutOfRange, "not a level of this model");
  return Silent();
}

Reply Instrument::volt(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const MeterSettings& s = confirmed(errors);
  const TestLevel level = TestLevelOf(s.LevelCode, lastReading_ ? lastReading_->model : model());
  return Answer(FormatNumber(level.valid() ? level.volts : kNotANumber));
}

Reply Instrument::setVoltAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (on.value) return choose(Menu::Level, 0, errors);
  const std::uint8_t code = confirmed(errors).LevelCode;
  return choose(Menu::Level, code >= 1 ? code : 1, errors);
}

Reply Instrument::voltAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(confirmed(errors).LevelAuto == 1));
}

Reply Instrument::setImpedance(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 2, errors)) return Silent();
  const std::optional<int> primary = PrimaryItem(c.params[0]);
  const std::optional<int> secondary = SecondaryItem(c.params[1]);
  if (!primary || !secondary) {
    errors.push(c.params[!primary ? 0 : 1].kind == Parameter::Kind::Character ? kIllegalParameterValue
                                                                              : kDataTypeError);
    return Silent();
  }
  if (!canSend(errors)) return Silent();
  // As two choices in the window's two menus.
  choose(Menu::Primary, *primary, errors);
  return choose(Menu::Secondary, *secondary, errors);
}

Reply Instrument::impedance(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const MeterSettings& s = confirmed(errors);
  return Answer(std::string(PrimaryWord(s.PrimaryCode)) + "," + SecondaryWord(s.SecondaryCode));
}

Reply Instrument::setImpedanceAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (!canSend(errors)) return Silent();
  if (on.value) {
    choose(Menu::Primary, 0, errors);
    return choose(Menu::Secondary, 0, errors);
  }
  // Off: the parameters the meter chose stay, now chosen by hand.
  const MeterSettings& s = confirmed(errors);
  const int primary = s.PrimaryCode >= 1 && s.PrimaryCode <= 4 ? s.PrimaryCode : 2;
  const int secondary = s.SecondaryCode >= 1 && s.SecondaryCode <= 3 ? s.SecondaryCode : 3;
  choose(Menu::Primary, primary, errors);
  return choose(Menu::Secondary, secondary, errors);
}

Reply Instrument::impedanceAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const MeterSettings& s = confirmed(errors);
  return Answer(Bool(s.PrimaryAuto == 1) + "," + Bool(s.SecondaryAuto == 1));
}

Reply Instrument::setCircuit(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const Parameter& p = c.params[0];
  if (IsWord(p, "AUTO")) return choose(Menu::Circuit, 0, errors);
  if (IsWord(p, "PARallel")) return choose(Menu::Circuit, 1, errors);
  if (IsWord(p, "SERies")) return choose(Menu::Circuit, 2, errors);
  errors.push(p.kind == Parameter::Kind::Character ? kIllegalParameterValue : kDataTypeError);
  return Silent();
}

Reply Instrument::circuit(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(confirmed(errors).CircuitSeries == rlc_code::kCircuitSeries ? "SER" : "PAR");
}

Reply Instrument::setCircuitAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (on.value) return choose(Menu::Circuit, 0, errors);
  return choose(Menu::Circuit, confirmed(errors).CircuitSeries == rlc_code::kCircuitSeries ? 2 : 1, errors);
}

Reply Instrument::circuitAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(confirmed(errors).CircuitAuto == 1));
}

Reply Instrument::setSource(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  // Only the ZT41 offers the choice (the window shows its label only there).
  std::optional<int> item;
  if (IsWord(c.params[0], "AUTO")) {
    item = 0;
  } else {
    const std::optional<double> ohms = Number(c.params[0], Unit::Ohm, errors);
    if (!ohms) return Silent();
    if (Near(*ohms, 100))
      item = 1;
    else if (Near(*ohms, 1600))
      item = 2;
    else {
      errors.push(kDataOutOfRange, "100 or 1600 ohms");
      return Silent();
    }
  }
  if (model() != kZT41) {
    errors.push(kSettingsConflict, "only the ZT41 has the choice");
    return Silent();
  }
  return choose(Menu::Source, *item, errors);
}

Reply Instrument::source(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const MeterSettings& s = confirmed(errors);
  return Answer(FormatNumber(SourceResistanceOhms(lastReading_ ? lastReading_->model : model(), s.SourceCode)));
}

Reply Instrument::setSourceAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (model() != kZT41) {
    errors.push(kSettingsConflict, "only the ZT41 has the choice");
    return Silent();
  }
  return choose(Menu::Source, on.value ? 0 : confirmed(errors).SourceCode + 1, errors);
}

Reply Instrument::sourceAuto(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(confirmed(errors).SourceAuto == 1));
}

Reply Instrument::setInterval(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const std::optional<double> s = Number(c.params[0], Unit::Second, errors);
  if (!s) return Silent();
  // The items of the interval drop-down: "0.5с", "1с", "2с".
  static constexpr double kSeconds[] = {0.5, 1, 2};
  std::optional<int> item;
  for (int i = 0; i < 3; ++i)
    if (Near(*s, kSeconds[i])) item = i;
  if (!item) {
    errors.push(kDataOutOfRange, "0.5, 1 or 2 seconds");
    return Silent();
  }
  if (!canSend(errors)) return Silent();
  // As the interval drop-down: opened, an item picked, closed.
  MeterState& meter = session_.meter();
  meter.intervalDropDown();
  meter.chooseInterval(*item);
  meter.intervalClosed();
  return sent();
}

Reply Instrument::interval(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  switch (confirmed(errors).IntervalCode) {
    case 3: return Answer("0.5");
    case 2: return Answer("1");
    case 1: return Answer("2");
    default: return Answer(FormatNumber(kNotANumber));
  }
}

Reply Instrument::setHold(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (!canSend(errors)) return Silent();
  session_.meter().setHold(on.value);
  return sent();
}

Reply Instrument::hold(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(confirmed(errors).Hold == 1));
}

Reply Instrument::setBeeper(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  if (!canSend(errors)) return Silent();
  session_.meter().setSound(on.value);
  return sent();
}

Reply Instrument::beeper(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(confirmed(errors).Sound == 1));
}

// ---------------------------------------------------------------- recording

Reply Instrument::setLogState(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 1, errors)) return Silent();
  const BoolResult on = BooleanOf(c.params[0]);
  if (on.error) {
    errors.push(on.error);
    return Silent();
  }
  Recorder& recorder = session_.recorder();
  if (on.value == recorder.recording()) return Silent();
  // The record button's own condition: a start needs a link, a measuring
  // meter and no hold; a stop is always taken.
  if (on.value && !session_.recordButtonEnabled()) {
    errors.push(kSettingsConflict, "recording cannot start now");
    return Silent();
  }
  recorder.setRecording(on.value);
  return Silent();
}

Reply Instrument::logState(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(Bool(session_.recorder().recording()));
}

Reply Instrument::logCount(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  return Answer(std::to_string(rows_));
}

// The parts of the log per bin, as pairs "<bin>,<count>": the profiles' bins
// in file order, then AUX (-1) and OUT (0). Outside grading there are no
// bins: -221, and an empty answer line.
Reply Instrument::binCounts(const Command& c, ErrorQueue& errors) {
  if (!Count(c, 0, errors)) return Silent();
  const Recorder& recorder = session_.recorder();
  if (!recorder.grading()) {
    errors.push(kSettingsConflict, "not grading");
    return Answer("");
  }
  std::string text;
  for (const GradeCountRow& row : recorder.gradeCounts().rows) {
    if (!text.empty()) text += ",";
    text += std::to_string(row.bin) + "," + std::to_string(row.count);
  }
  return Answer(text);
}

}  // namespace zt::scpi
